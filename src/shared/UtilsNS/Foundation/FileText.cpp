#include "shared/UtilsNS/Foundation/FileText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/FileManager.h"
#include "shared/UtilsNS/KRException.h"

namespace UtilsNS {

void writeToFile(const std::string& text, const std::string& path) {
    // The platform file manager writes beside the file and renames, so a
    // reader never sees half a text.
    std::error_code error;
    if (!Platform::FileManager::shared()->createFile(path, text, error))
        throw KRException(error ? error : std::make_error_code(std::errc::io_error));
}

std::string readFromFile(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw KRException(std::error_code(errno, std::system_category()));
    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::error_code error(errno, std::system_category());
            ::close(fd);
            throw KRException(error);
        }
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool createDirectoryAtPath(const std::string& path) {
    return Platform::FileManager::shared()->createDirectory(path);
}

}  // namespace UtilsNS
