#pragma once
// Korvanth::MSUTILS::FileStream: a byte stream over a file it opens itself,
// over a standard stream handed to it, or over bytes in memory. The
// revision-store stream derives from it, so its operations are virtual and
// its state is open to subclasses.
//
// A file opened for reading only is taken into memory when it is not too
// large, and read from there: readers then decode fields in place
// (inPlace()) instead of going through a standard stream for each one. A
// small file is read whole on open; a larger one a block at a time as
// readers first reach its parts, so that the parts nobody looks at (old
// versions, mostly) cost nothing. The bytes are copied, not mapped, so a
// file cut short by another program while it is open cannot fault the
// process: its lost bytes read as missing.

#include <sys/stat.h>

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
    // A file opened for reading only is held in memory whole up to this size
    // (the sections users keep are a few MiB; with embedded files a few
    // hundred). A larger one is read through the I/O buffer instead, so that
    // opening it never needs more memory than that.
    static constexpr unsigned long long kWholeFileLimit = 512ull << 20;
    // Files held in memory from this size on are fetched a block at a time
    // as they are read, not read whole on open. Below it a single read
    // costs less than the several a reader's jumps through the file take;
    // from about a MiB on, copying bytes a reader never looks at costs more
    // (a section with a long history reads a small part of its file).
    static constexpr unsigned long long kFetchOnDemandFrom = 1ull << 20;
    // Changes that size for the streams opened afterwards (tests read small
    // files block by block with it); returns the size it had.
    static unsigned long long SetFetchOnDemandFrom(unsigned long long size);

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
    // Reads `size` bytes at `data` in place (mode read), never copying them.
    // `owner` keeps them alive; with none the caller keeps them alive and
    // unchanged as long as the stream reads them. Writing fails the stream,
    // as writing a file opened for reading does.
    virtual void OpenBytes(const unsigned char* data, size_t size, std::shared_ptr<const void> owner);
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
    InPlaceBytes* inPlace() override { return inMemory_ && !memoryFailed_ ? &memory_ : nullptr; }

    const String& path() const { return path_; }

    // Work a reader left for later that needs this stream's bytes as they
    // are when it was left: it is done before the stream writes, is given
    // other bytes, or closes, as long as whoever left it still holds it.
    class Deferred {
    public:
        virtual ~Deferred() = default;
        // Does the work; throws what reading throws.
        virtual void Settle() = 0;
        // The stream closes and the work failed: it can never be done now.
        virtual void Abandon() = 0;
    };
    void Defer(std::weak_ptr<Deferred> work);

protected:
    // Sets path and mode as the constructor with a path does.
    void prepare(const String& path, FileOpenMode mode);
    // Open(path, mode) for a mode that only reads, over `descriptor`: a
    // descriptor of that file the caller holds open already (and keeps: it
    // is neither moved nor closed). Saves opening the file a second time.
    // `known`, when given, is what fstat gave for that descriptor just now.
    void OpenReading(const String& path, FileOpenMode mode, int descriptor,
                     const struct stat* known = nullptr);
    // Throws unless a stream is attached and good.
    void checkOpened() const;
    // A stream or bytes in memory are attached (also after Close()).
    bool attached() const { return stream_ || inMemory_; }
    // Closes and lets go of what is attached, so that the stream can be
    // opened again.
    void detach();
    // Throws when the read position lies beyond the (cached) length.
    void checkLocation();
    // Length of the attached stream, without the checks.
    long long measureLength();
    // The attached stream works on the own file, which is open.
    bool onOwnFile() const { return stream_ && stream_->rdbuf() == &file_ && file_.is_open(); }

    // Does the deferred work still held, keeping the position. Work that
    // fails stays for later, or, when `closing`, is abandoned.
    void settleDeferred(bool closing);

    // Reading from bytes in memory: whether the stream does, whether it has
    // failed (a short read, a write, a seek before the start), the bytes
    // with the position, and what keeps them alive.
    bool onMemory() const { return inMemory_; }
    void failMemory() { memoryFailed_ = true; }

    std::shared_ptr<std::iostream> stream_;
    FileBuffer file_;
    std::unique_ptr<char[]> ioBuffer_;
    long long length_ = 0;
    bool lengthValid_ = false;
    String path_;
    // Open(path, mode) found no file to read: the later Open() fails.
    bool missing_ = false;

private:
    // Takes the whole file into memory; false when it is too large for that.
    bool loadWholeFile(const std::string& path, const std::string& failure);
    bool loadWholeFile(int descriptor, const std::string& failure, const struct stat* known = nullptr);
    // Holds the file's bytes to be fetched as they are read.
    bool fetchOnDemand(int descriptor, const struct stat& info, const std::string& failure);
    void dropMemory();
    // The standard stream handed out over the bytes in memory.
    std::shared_ptr<std::iostream> memoryStream();

    std::vector<std::weak_ptr<Deferred>> deferred_;
    bool inMemory_ = false;
    bool memoryFailed_ = false;
    InPlaceBytes memory_;
    std::shared_ptr<const void> memoryOwner_;
    std::unique_ptr<std::streambuf> memoryBuffer_;
    std::shared_ptr<std::iostream> memoryStream_;
};

}  // namespace Korvanth::MSUTILS
