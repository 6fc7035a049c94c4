#include "platform/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace Platform {

namespace {

std::mutex sharedLock;
std::shared_ptr<FileManager> installedManager;
std::shared_ptr<FileManager> plainManager;

std::error_code errnoCode(int number) {
    return std::error_code(number, std::generic_category());
}

// "a/b/" names the same item as "a/b"; the trailing slash would leave no file
// name to put a sibling beside.
fs::path cleanPath(const std::string& path) {
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

bool lexists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// An unused name in the same folder as `path`, so that a rename onto `path`
// stays on one file system and is atomic.
fs::path siblingName(const fs::path& path, const char* purpose) {
    static std::atomic<unsigned long> counter{0};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (;;) {
        const std::string name = "." + path.filename().string() + "." + purpose + "-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(++counter);
        fs::path candidate = folder / name;
        if (!lexists(candidate)) return candidate;
    }
}

bool isReplaceableClash(int number) {
    return number == EISDIR || number == ENOTEMPTY || number == EEXIST || number == ENOTDIR;
}

// Puts `from` at `to` when a plain rename cannot, because `to` is a folder
// that is not empty or an item of the other kind: the old item is renamed
// aside first and removed only once `from` is in its place; when that fails
// it is put back.
bool renameOverAside(const fs::path& from, const fs::path& to, std::error_code& error) {
    const fs::path aside = siblingName(to, "old");
    if (::rename(to.c_str(), aside.c_str()) != 0) {
        error = errnoCode(errno);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = errnoCode(errno);
        ::rename(aside.c_str(), to.c_str());
        return false;
    }
    std::error_code ignored;
    fs::remove_all(aside, ignored);
    return true;
}

// Renames `from` onto `to`, replacing whatever is there.
bool renameReplacing(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    const int number = errno;
    if (isReplaceableClash(number) && lexists(to)) return renameOverAside(from, to, error);
    error = errnoCode(number);
    return false;
}

bool copyTree(const fs::path& from, const fs::path& to, std::error_code& error) {
    const fs::file_status status = fs::symlink_status(from, error);
    if (error) return false;
    switch (status.type()) {
        case fs::file_type::symlink:
            fs::copy_symlink(from, to, error);
            return !error;
        case fs::file_type::regular: {
            if (!fs::copy_file(from, to, fs::copy_options::none, error)) return false;
            // A copy keeps its original's date, as the platform's copy does.
            const auto modified = fs::last_write_time(from, error);
            if (!error) fs::last_write_time(to, modified, error);
            return !error;
        }
        case fs::file_type::directory: {
            if (!fs::create_directory(to, from, error)) {
                if (!error) error = errnoCode(EEXIST);
                return false;
            }
            for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
                if (!copyTree(it->path(), to / it->path().filename(), error)) return false;
            }
            return !error;
        }
        default:
            error = errnoCode(ENOTSUP);
            return false;
    }
}

// Whether `inner` is `outer` or lies inside it.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ignored;
    const fs::path a = fs::weakly_canonical(inner, ignored);
    const fs::path b = fs::weakly_canonical(outer, ignored);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// Copies `source` beside `target` and renames the copy onto it.
bool copyReplacing(const fs::path& source, const fs::path& target, std::error_code& error) {
    if (!lexists(source)) {
        error = errnoCode(ENOENT);
        return false;
    }
    // A folder copied into itself would copy its own copy without end.
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(source, ignored)) && source != target &&
        isWithin(target, source)) {
        error = errnoCode(EINVAL);
        return false;
    }
    const fs::path temporary = siblingName(target, "copy");
    if (!copyTree(source, temporary, error) || !renameReplacing(temporary, target, error)) {
        fs::remove_all(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace

FileManager::FileManager() = default;
FileManager::~FileManager() = default;

std::shared_ptr<FileManager> FileManager::shared() {
    std::lock_guard<std::mutex> guard(sharedLock);
    if (installedManager) return installedManager;
    if (!plainManager) plainManager = std::make_shared<FileManager>();
    return plainManager;
}

void FileManager::install(std::shared_ptr<FileManager> manager) {
    std::lock_guard<std::mutex> guard(sharedLock);
    installedManager = std::move(manager);
}

bool FileManager::exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::optional<FileAttributes> FileManager::attributes(const std::string& path, std::error_code& error) {
    struct stat info {};
    if (::lstat(cleanPath(path).c_str(), &info) != 0) {
        error = errnoCode(errno);
        return std::nullopt;
    }
    FileAttributes result;
    if (S_ISREG(info.st_mode))
        result.type = FileAttributes::Type::Regular;
    else if (S_ISDIR(info.st_mode))
        result.type = FileAttributes::Type::Directory;
    else if (S_ISLNK(info.st_mode))
        result.type = FileAttributes::Type::SymbolicLink;
    result.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    result.modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return result;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path,
                                                                         std::error_code& error) {
    std::vector<std::string> names;
    for (fs::directory_iterator it(cleanPath(path), error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

bool FileManager::createDirectory(const std::string& path, std::error_code& error) {
    const fs::path folder = cleanPath(path);
    fs::create_directories(folder, error);
    if (error) return false;
    if (!fs::is_directory(folder, error)) {
        if (!error) error = errnoCode(EEXIST);
        return false;
    }
    return true;
}

bool FileManager::createFile(const std::string& path, const std::string& contents, std::error_code& error) {
    const fs::path target = cleanPath(path);
    if (path.empty()) {
        error = errnoCode(ENOENT);
        return false;
    }
    fs::path temporary;
    int fd = -1;
    while (fd < 0) {
        temporary = siblingName(target, "new");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = errnoCode(errno);
            return false;
        }
    }
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    int failure = 0;
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0 && failure == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno != EINTR) failure = errno;
            continue;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        error = errnoCode(failure);
        return false;
    }
    return true;
}

bool FileManager::removeItem(const std::string& path, std::error_code& error) {
    const fs::path target = cleanPath(path);
    if (path.empty() || !lexists(target)) {
        error = errnoCode(ENOENT);
        return false;
    }
    fs::remove_all(target, error);
    return !error;
}

bool FileManager::moveItem(const std::string& from, const std::string& to, std::error_code& error) {
    const fs::path source = cleanPath(from);
    const fs::path target = cleanPath(to);
    if (from.empty() || to.empty()) {
        error = errnoCode(ENOENT);
        return false;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    const int number = errno;
    if (number == EXDEV) {
        // Another file system: copy beside the destination, put it in place,
        // and only then remove the source.
        if (!copyReplacing(source, target, error)) return false;
        std::error_code ignored;
        fs::remove_all(source, ignored);
        return true;
    }
    if (isReplaceableClash(number) && lexists(target)) return renameOverAside(source, target, error);
    error = errnoCode(number);
    return false;
}

bool FileManager::copyItem(const std::string& from, const std::string& to, std::error_code& error) {
    const fs::path source = cleanPath(from);
    const fs::path target = cleanPath(to);
    if (from.empty() || to.empty()) {
        error = errnoCode(ENOENT);
        return false;
    }
    return copyReplacing(source, target, error);
}

std::optional<FileAttributes> FileManager::attributes(const std::string& path) {
    std::error_code ignored;
    return attributes(path, ignored);
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path) {
    std::error_code ignored;
    return contentsOfDirectory(path, ignored);
}

bool FileManager::createDirectory(const std::string& path) {
    std::error_code ignored;
    return createDirectory(path, ignored);
}

bool FileManager::createFile(const std::string& path, const std::string& contents) {
    std::error_code ignored;
    return createFile(path, contents, ignored);
}

bool FileManager::removeItem(const std::string& path) {
    std::error_code ignored;
    return removeItem(path, ignored);
}

bool FileManager::moveItem(const std::string& from, const std::string& to) {
    std::error_code ignored;
    return moveItem(from, to, ignored);
}

bool FileManager::copyItem(const std::string& from, const std::string& to) {
    std::error_code ignored;
    return copyItem(from, to, ignored);
}

}  // namespace Platform
