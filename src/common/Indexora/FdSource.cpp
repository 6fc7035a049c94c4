#include "common/Indexora/FdSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Indexora {

long FdSource::read(char* dst, long count) {
    for (;;) {
        ssize_t got = ::pread(fd_, dst, static_cast<size_t>(count), position_);
        if (got < 0 && errno == EINTR) continue;
        // A read error looks like the end of the file to the reader, which
        // then fails on what is missing.
        if (got <= 0) return got < 0 ? -1 : 0;
        position_ += got;
        return static_cast<long>(got);
    }
}

std::streampos FdSource::seek(long offset, std::ios_base::seekdir dir) {
    off_t base = 0;
    if (dir == std::ios_base::cur) {
        base = position_;
    } else if (dir == std::ios_base::end) {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return std::streampos(-1);
        base = st.st_size;
    }
    const off_t target = base + offset;
    if (target < 0) return std::streampos(-1);
    position_ = target;
    return std::streampos(position_);
}

}  // namespace Indexora
