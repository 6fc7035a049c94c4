#pragma once
// The platform file manager: the file operations the engine and the object
// layer build on, over the Linux file system. Paths are UTF-8 byte strings
// taken as they are (Linux keeps names byte for byte, and case matters).
//
// The object layer may install a subclass of its own as the process's shared
// file manager; the engine's file-system manager uses whichever is installed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Platform {

struct FileAttributes {
    enum class Type { Regular, Directory, SymbolicLink, Other };
    Type type = Type::Other;
    // As the file system reports it.
    uint64_t size = 0;
    std::chrono::system_clock::time_point modified;

    bool isDirectory() const { return type == Type::Directory; }
};

class FileManager {
public:
    FileManager();
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // The process-wide file manager: the installed one, else a plain one.
    static std::shared_ptr<FileManager> shared();
    // Makes `manager` the shared one; null restores the plain one.
    static void install(std::shared_ptr<FileManager> manager);

    // Whether an item is at the path (a symbolic link counts by its target).
    virtual bool exists(const std::string& path);

    // Each operation below reports a failure by its result and `error`; the
    // forms without `error` drop it.

    // The item itself, a symbolic link not followed.
    virtual std::optional<FileAttributes> attributes(const std::string& path, std::error_code& error);
    // Entry names of a folder (not paths, without "." and ".."), sorted by
    // their bytes so that every listing of a folder has the same order.
    virtual std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path,
                                                                        std::error_code& error);
    // Creates the folder and every missing parent; true when a folder is
    // there afterwards.
    virtual bool createDirectory(const std::string& path, std::error_code& error);
    // Writes the file beside its place and renames it there, so an existing
    // file is replaced only once the new one is complete. A folder at the
    // path is not replaced.
    virtual bool createFile(const std::string& path, const std::string& contents, std::error_code& error);
    // Removes the item, a folder with everything in it.
    virtual bool removeItem(const std::string& path, std::error_code& error);
    // Move and copy replace whatever is at the destination; the old item is
    // removed only after the new one is in place.
    virtual bool moveItem(const std::string& from, const std::string& to, std::error_code& error);
    virtual bool copyItem(const std::string& from, const std::string& to, std::error_code& error);

    std::optional<FileAttributes> attributes(const std::string& path);
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path);
    bool createDirectory(const std::string& path);
    bool createFile(const std::string& path, const std::string& contents);
    bool removeItem(const std::string& path);
    bool moveItem(const std::string& from, const std::string& to);
    bool copyItem(const std::string& from, const std::string& to);
};

}  // namespace Platform
