#pragma once
// Korvanth::FSManager: how the engine touches files and folders other than
// the one a stream has open. It forwards to a platform file manager, so the
// object layer decides what file access means (a sandbox, a test double)
// and the engine never calls the file system around it.
//
// Paths are used as given: Linux keeps names byte for byte, so a name is
// looked up exactly as the caller wrote it.

#include <functional>
#include <iosfwd>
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
    // Writes a whole file through `write` beside the path and puts it there
    // only once it is complete and on disk (see SafeReplace): a `write` that
    // throws, or a failed write, leaves what was at the path as it was.
    void replace(const String& path, const std::function<void(std::ostream&)>& write) const;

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
