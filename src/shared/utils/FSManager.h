#pragma once
// Korvanth::FSManager: the engine's door to the file system. Every engine
// operation on files and folders outside an open stream goes through one, so
// that the object layer can hand the engine the file manager it wants.
//
// Paths are used as given: Linux keeps names byte for byte, so a name is
// looked up exactly as the caller wrote it.

#include <functional>
#include <list>
#include <memory>

#include "shared/utils/DateTime.h"
#include "shared/utils/String.h"

namespace Platform {
class FileManager;
}

namespace Korvanth {

struct FSNode {
    bool isDirectory = false;
    // As the file system reports it.
    uint64_t size = 0;
    DateTime modified = DateTime::Min_1970_1_1();
};

class FSManager {
public:
    using Ptr = std::shared_ptr<FSManager>;
    using Callback = std::function<void(const String& path, const FSNode& node)>;
    using Filter = std::function<bool(const String& path, const FSNode& node)>;

    // Over the process's shared platform file manager.
    FSManager();
    // Over `manager`; a null one stands for the shared file manager.
    explicit FSManager(std::shared_ptr<Platform::FileManager> manager);

    bool exists(const String& path) const;
    // A missing item gives a node that is no folder, of size 0, dated
    // 1970-01-01 00:00:00 UTC.
    FSNode getNode(const String& path) const;
    // Entry names (not paths) in the file manager's order; empty for a
    // missing item or a file. Names that are not UTF-8 cannot be named by a
    // String and are left out.
    std::list<String> getChilds(const String& path) const;
    // Creates the folder and every missing parent.
    void makeDir(const String& path) const;
    // Leaves an empty file at the path, replacing a file there.
    void makeFile(const String& path) const;
    void remove(const String& path) const;
    void move(const String& from, const String& to) const;
    void copy(const String& from, const String& to) const;

    // `exists` through the shared file manager.
    static bool fileExists(const String& path);

    // Breadth first from `root`: each existing item that `filter` accepts is
    // reported to `callback` (a folder after its entries are queued); an item
    // the filter refuses is neither reported nor entered. An empty filter or
    // callback throws std::bad_function_call when first needed.
    void walk(const String& root, const Callback& callback, const Filter& filter) const;

    const std::shared_ptr<Platform::FileManager>& fileManager() const { return manager_; }

private:
    std::shared_ptr<Platform::FileManager> manager_;
};

}  // namespace Korvanth
