#include "shared/UtilsNS/Log/PYLogLine.h"

#include <unistd.h>

#include <cerrno>

#include "shared/UtilsNS/KRFileManager.h"

namespace PYLogLine {

std::string padLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string projectLabel(const std::string& projName) {
    std::string label = projName.substr(0, 13);
    for (char& c : label)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return label;
}

void writeAll(int fd, const std::string& line) {
    const char* data = line.data();
    size_t size = line.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

bool createLogFile(const std::string& path) {
    return KRFileManager::Shared()->createFileAtPath(path, std::string());
}

}  // namespace PYLogLine
