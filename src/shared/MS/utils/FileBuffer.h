#pragma once
// Korvanth::MSUTILS::FileBuffer: the stream buffer a FileStream reads and
// writes its own file through. Its memory holds a few blocks of the file at
// once, and reads and writes share one position. Asking for the position or
// the length, and seeking to a byte held in memory, cost no system call and
// drop nothing: the revision-store readers jump between a handful of places
// in the file all the time. Writes stay in memory until their block is
// needed for other bytes, or until sync() or close().

#include <ios>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace Korvanth::MSUTILS {

class FileBuffer : public std::streambuf {
public:
    FileBuffer();
    ~FileBuffer() override;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Opens the file with a standard open mode. The combinations accepted and
    // what they do to the file are those of std::filebuf; binary changes
    // nothing, at-end starts at the end, and with append every write lands at
    // the end of the file. Returns null when a file is open already, the mode
    // is not a valid combination or the file cannot be opened.
    FileBuffer* open(const std::string& path, std::ios_base::openmode mode);
    // Writes what is pending and closes the file. Returns null when nothing
    // was open or when writing or closing failed (the file is closed anyway).
    FileBuffer* close();
    bool is_open() const { return fd_ >= 0; }

    // The length of the file, pending writes included; -1 when closed.
    // Changes made to the file by others while it is open are not seen.
    long long size() const { return is_open() ? size_ : -1; }
    // The position reads and writes happen at; -1 when closed.
    long long position() const;

protected:
    // Takes `memory` for the blocks; only before a file is opened.
    std::streambuf* setbuf(char* memory, std::streamsize size) override;
    int_type underflow() override;
    std::streamsize xsgetn(char* dst, std::streamsize count) override;
    int_type pbackfail(int_type c) override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* src, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    int sync() override;

private:
    // One block of the file held in memory: the bytes from `start` (a
    // multiple of the block size) on. Its first `valid` bytes are the file's,
    // pending writes included; [dirtyBegin, dirtyEnd) is still to be written.
    struct Block {
        long long start = -1;  // -1: holds nothing
        size_t valid = 0;
        size_t dirtyBegin = 0;
        size_t dirtyEnd = 0;
        unsigned long long used = 0;
    };

    char* data(size_t block) { return memory_ + block * blockSize_; }
    // The block holding the file offset `start`, or -1.
    int find(long long start) const;
    // The block for the bytes at `position`, read from the file when it is not
    // in memory, and holding every byte of its span below the length. -1 when
    // a pending block could not be written to make room or the file could not
    // be read.
    int load(long long position);
    // Brings a block that ends before its span does up to the file's length;
    // false when the file could not be read.
    bool complete(Block& block);
    bool writeBlock(Block& block);
    bool writeAll();
    // Places the position; the get area shows its block when that is held
    // and covers it.
    void moveTo(long long position);
    void show(int block, size_t offset);
    void detach(long long position);
    std::streamsize put(const char* src, std::streamsize count);

    int fd_ = -1;
    bool readable_ = false;
    bool writable_ = false;
    bool append_ = false;

    char* memory_ = nullptr;
    size_t capacity_ = 0;
    std::unique_ptr<char[]> ownMemory_;
    size_t blockSize_ = 0;
    std::vector<Block> blocks_;
    unsigned long long clock_ = 0;

    // The block the get area shows, or -1 while the position is held in
    // `position_` alone.
    int current_ = -1;
    long long position_ = 0;
    // The file's length, pending writes included, and its length on disk.
    long long size_ = 0;
    long long stored_ = 0;
};

}  // namespace Korvanth::MSUTILS
