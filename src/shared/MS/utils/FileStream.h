#pragma once
// Korvanth::MSUTILS::FileStream: a byte stream over a file it opens itself,
// or over a standard stream handed to it. The revision-store stream derives
// from it, so its operations are virtual and its state is open to subclasses.

#include <istream>
#include <memory>
#include <vector>

#include "shared/MS/utils/FileBuffer.h"
#include "shared/utils/Stream.h"
#include "shared/utils/String.h"

namespace Korvanth::MSUTILS {

class FileStream : public Stream {
public:
    using Ptr = std::shared_ptr<FileStream>;

    // Size of the I/O buffer of the stream's own file.
    static constexpr size_t kIOBufferSize = 262144;

    // Nothing attached, mode 0.
    FileStream();
    // Works on `stream` (mode read and write); open from the start.
    explicit FileStream(std::shared_ptr<std::iostream> stream);
    // Prepares path and mode; Open() opens.
    FileStream(const String& path, FileOpenMode mode);
    ~FileStream() override;

    // Attaches `stream`, mode read and write.
    virtual void Open(std::shared_ptr<std::iostream> stream);
    virtual void Open(const String& path, FileOpenMode mode);
    // Opens the prepared file; does nothing once a stream is attached (also
    // after Close(): a FileStream is opened once). Throws
    // "Unable to open file at path ..." when the file cannot be opened.
    void Open() override;
    // Flushes and closes the own file; the attached stream stays attached.
    void Close() override;
    // A stream is attached and its state is good.
    virtual bool Opened() const;

    long long Position() override;
    long long Length() override;
    std::shared_ptr<std::istream> istream() override;
    std::shared_ptr<std::ostream> ostream() override;
    long long Seek(long long offset, SeekOrigin origin) override;
    unsigned long long Expand(unsigned long long size) override;
    unsigned char ReadByte() override;
    void ReadBytes(char* dst, int count) override;
    int Read(std::vector<unsigned char>& dst, int offset, int count) override;
    void WriteByte(unsigned char value) override;
    void Write(const std::vector<unsigned char>* src, int offset, int count) override;
    void Flush() override;
    using Stream::CopyTo;
    // Copies the whole stream, whatever the position, then flushes `dst`.
    void CopyTo(Stream& dst, int blockSize) override;

    const String& path() const { return path_; }

protected:
    // Sets path and mode as the constructor with a path does.
    void prepare(const String& path, FileOpenMode mode);
    // Throws unless a stream is attached and good.
    void checkOpened() const;
    // Throws when the read position lies beyond the (cached) length.
    void checkLocation();
    // Length of the attached stream, without the checks.
    long long measureLength();
    // The attached stream works on the own file, which is open.
    bool onOwnFile() const { return stream_ && stream_->rdbuf() == &file_ && file_.is_open(); }

    std::shared_ptr<std::iostream> stream_;
    FileBuffer file_;
    std::unique_ptr<char[]> ioBuffer_;
    long long length_ = 0;
    bool lengthValid_ = false;
    String path_;
    // Open(path, mode) found no file to read: the later Open() fails.
    bool missing_ = false;
};

}  // namespace Korvanth::MSUTILS
