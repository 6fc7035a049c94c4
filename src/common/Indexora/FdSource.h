#pragma once
// Reads a section file through a descriptor handed over by the application.
// The descriptor shares its file offset with the sender, so reads go through
// pread at an offset of our own and never move the shared one.

#include <sys/types.h>

#include <ios>
#include <iostream>
#include <memory>

#include "shared/utils/DeviceStream.h"

namespace Indexora {

class FdSource {
public:
    // The descriptor stays open: its owner closes it.
    explicit FdSource(int fd) : fd_(fd) {}
    long read(char* dst, long count);
    std::streampos seek(long offset, std::ios_base::seekdir dir);

private:
    int fd_;
    off_t position_ = 0;
};

using FdStreamBuf = Korvanth::DeviceStreamBuf<FdSource, 4096>;

// A read-only stream over the descriptor that owns its buffer.
class FdStream : public std::iostream {
public:
    explicit FdStream(int fd) : std::iostream(nullptr), buf_(fd) { rdbuf(&buf_); }

private:
    FdStreamBuf buf_;
};

}  // namespace Indexora
