#include "shared/utils/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "shared/utils/UUID.h"

namespace Korvanth {

namespace {

namespace fs = std::filesystem;

// How many names are tried before giving up: a random name is taken only
// when another process made the very same one in between, so a second try
// practically always succeeds; a folder where none does is not writable.
constexpr int kNameAttempts = 16;

void syncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("Unable to write the file to disk");
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("Unable to write the file to disk");
}

}  // namespace

SafeReplace::SafeReplace(const String& target) : target_(target) {
    const fs::path targetPath(target.utf8());
    if (targetPath.filename().empty()) throw std::runtime_error("Unable to replace a file without a name");
    // The target's permissions carry over; a new file gets the usual ones.
    mode_t mode = 0666;
    struct stat old {};
    if (::stat(targetPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;

    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name(".");
        name.append(targetPath.filename().string());
        name.push_back('.');
        name.append(UUID::Create().toString(String(L"N")).utf8());
        name.append(".tmp");
        fs::path candidate = targetPath;
        candidate.replace_filename(name);
        // Exclusive creation: a name some other file has is never taken over.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // The umask must not narrow a replaced file's permissions.
        if (mode != 0666) ::fchmod(fd, mode);
        ::close(fd);
        temporary_ = String(CharBuffer<Encoding::UTF8>(candidate.string()));
        return;
    }
    throw std::runtime_error("Unable to create a temporary file beside " + target.utf8());
}

SafeReplace::~SafeReplace() {
    if (committed_) return;
    stream_.reset();
    std::error_code ignored;
    fs::remove(fs::path(temporary_.utf8()), ignored);
}

std::shared_ptr<std::iostream> SafeReplace::stream() {
    if (!stream_) {
        stream_ = std::make_shared<std::fstream>(
            temporary_.utf8(), std::ios_base::in | std::ios_base::out | std::ios_base::binary);
        if (!*stream_) throw std::runtime_error("Unable to open the temporary file beside " + target_.utf8());
    }
    return stream_;
}

void SafeReplace::commit() {
    if (committed_) return;
    if (stream_) {
        stream_->flush();
        if (!*stream_) throw std::runtime_error("Unable to write the file " + target_.utf8());
    }
    const fs::path temporary(temporary_.utf8());
    const fs::path target(target_.utf8());
    syncPath(temporary, O_RDONLY);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw std::runtime_error("Unable to replace the file " + target_.utf8());
    committed_ = true;
    // The rename itself lasts only once the folder is on disk too. The new
    // bytes are in place whatever happens here, so a failure is not one of
    // the replacement.
    try {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        syncPath(folder, O_RDONLY | O_DIRECTORY);
    } catch (const std::exception&) {
    }
}

}  // namespace Korvanth
