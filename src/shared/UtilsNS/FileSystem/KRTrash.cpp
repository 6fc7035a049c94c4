#include "shared/UtilsNS/FileSystem/KRTrash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "shared/UtilsNS/NS/KRString.h"

namespace {

std::string trashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

std::optional<std::string> KRMoveToTrash(const std::string& path, std::error_code& error) {
    namespace fs = std::filesystem;
    const std::string trash = trashFolder();
    fs::create_directories(trash + "/files", error);
    if (!error) fs::create_directories(trash + "/info", error);
    if (error) return std::nullopt;
    const std::string absolute = fs::absolute(path, error).lexically_normal().string();
    if (error) return std::nullopt;
    const std::string name = UtilsNS::pathFileName(absolute);
    // The info file is created exclusively first: it reserves the name, so
    // two processes trashing items of one name never take the same slot.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string slot = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string info = trash + "/info/" + slot + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        const bool written =
            writeAll(fd, "[Trash Info]\nPath=" + UtilsNS::stringByURLPercentEscapingUsingUTF8(absolute) +
                             "\nDeletionDate=" + deletionDate() + "\n");
        ::close(fd);
        const std::string target = trash + "/files/" + slot;
        if (!written || ::rename(absolute.c_str(), target.c_str()) != 0) {
            error = std::error_code(written ? errno : EIO, std::generic_category());
            ::unlink(info.c_str());
            return std::nullopt;
        }
        return target;
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}
