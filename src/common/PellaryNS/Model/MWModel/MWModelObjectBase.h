#pragma once
// The base of every object of the OneNote-backed notebook model: its place
// in the tree (a weak link up, so the tree has no cycles), the rules a
// child's name must pass, model and display paths, identifiers, the document
// facade of the file that serves it, and the wrappers that run model work on
// the store thread and turn failures into log lines and alerts.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWModelFileManager.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRUUID.h"

namespace Korvanth::MSONE {
class Facade;
}
namespace Korvanth::MSONESTORE {
class ISecurityContext;
}

class HierarchyCache;
class MWNotebook;
class MWStore;

class MWModelObjectBase : public std::enable_shared_from_this<MWModelObjectBase> {
public:
    using Work = std::function<void()>;

    explicit MWModelObjectBase(const std::shared_ptr<MWModelObjectBase>& parent);
    virtual ~MWModelObjectBase() = default;
    MWModelObjectBase(const MWModelObjectBase&) = delete;
    MWModelObjectBase& operator=(const MWModelObjectBase&) = delete;

    // ------------------------------------------------------------ tree
    std::shared_ptr<MWModelObjectBase> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<MWModelObjectBase>& parent) { parent_ = parent; }
    // Cuts the object off the tree: it no longer reaches its notebook or store.
    virtual void setDeleted() { parent_.reset(); }
    virtual void onChildsLoadingCompleted() {}
    virtual std::shared_ptr<MWNotebook> notebook();
    virtual std::shared_ptr<MWStore> modelRoot();
    bool hasAncestor(const MWModelObjectBase* object) const;
    virtual std::shared_ptr<HierarchyCache> cacheManager();

    // ------------------------------------------------------------ names
    virtual std::string name() const;
    virtual void setName(const std::string& name);
    std::string iconName() const;
    void setIconName(const std::string& name);
    std::string path() const;
    virtual void setPath(const std::string& path);
    virtual std::string shortName() const { return name(); }
    virtual std::string shortID() const;
    virtual KRUUID modelObjectId() const;
    std::string modelObjectIdStr() const { return modelObjectId().osgstring(); }
    virtual std::string link() const { return {}; }
    std::string description() const;

    virtual std::string pathInModel() const;
    virtual std::string pathInNotebook() const;
    virtual std::string shortDisplayPathWithSeparator(const std::string& separator) const;
    virtual std::string fullID() const;

    template <typename T>
    static std::shared_ptr<T> findInCollectionByShortName(const std::vector<std::shared_ptr<T>>& collection,
                                                          const std::string& name);
    // The proposed name without surrounding white space; the child's own
    // name when nothing is left.
    static std::string prepareChild(const MWModelObjectBase& child, const std::string& proposed);
    // The base refuses every name.
    virtual std::optional<KRError> validateChildName(const std::string& name) const;
    // The name rules; `objectWord` ("Section", "Section group") goes into the
    // message. None when the name is acceptable.
    static std::optional<KRError> validateChildName(const std::string& name, const std::string& objectWord);

    // ------------------------------------------------------------ documents
    // The own file manager when set, else the notebook's.
    virtual std::shared_ptr<MWModelFileManager> fi1eManager();
    void setFi1eManager(std::shared_ptr<MWModelFileManager> manager) { fileManager_ = std::move(manager); }
    std::shared_ptr<MWOneNoteTraits> formatTraits();
    virtual std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> securityContext() const { return {}; }
    virtual std::string facadePath() { return {}; }
    std::shared_ptr<Korvanth::MSONE::Facade> facadeWithPath(
        const std::string& path, std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context = {});
    std::shared_ptr<Korvanth::MSONE::Facade> facade();
    std::shared_ptr<Korvanth::MSONE::Facade> facadeNoCtx();

    // ------------------------------------------------------------ wrappers
    // Run the work on the store thread (inline when already there, else the
    // caller waits). Nothing thrown leaves them; every failure is logged.
    void doExecAndLogError(const Work& work);
    bool doExecAndDisplayError(const Work& work);
    // Queued on the store thread, never inline. The completion always runs,
    // with false when the work threw or could not be queued (an object that
    // is no longer in a store runs nothing and completes with false at once).
    void doExecAsyncAndDisplayError(const Work& work, std::function<void(bool)> completion = nullptr);

    std::map<std::string, std::string>& userInfo() { return userInfo_; }

protected:
    // Runs the work and reports what it threw; true when it returned. The
    // steps that go on after a failed part use it as it stands (logged, not
    // shown).
    static bool runGuarded(const Work& work, bool display = false,
                           const char* function = __builtin_FUNCTION());

private:
    std::weak_ptr<MWModelObjectBase> parent_;
    mutable std::mutex fieldsLock_;
    std::string name_;
    std::string iconName_;
    std::string path_;
    std::shared_ptr<MWModelFileManager> fileManager_;
    std::map<std::string, std::string> userInfo_;
};

// Locale-aware comparisons the model shares: case-insensitive equality and
// the file-browser order (case-insensitive, digits by value).
bool MWNamesEqualCaseInsensitive(const std::string& a, const std::string& b);
int MWLocalizedStandardCompare(const std::string& a, const std::string& b);

template <typename T>
std::shared_ptr<T> MWModelObjectBase::findInCollectionByShortName(
    const std::vector<std::shared_ptr<T>>& collection, const std::string& name) {
    for (const auto& item : collection)
        if (item && MWNamesEqualCaseInsensitive(item->shortName(), name)) return item;
    return nullptr;
}

namespace Korvanth::Store {
// The facade of any section or table-of-contents file, outside a model
// object; null when no format claims the file.
std::shared_ptr<Korvanth::MSONE::Facade> facade(
    const std::string& path, std::shared_ptr<MWModelFileManager> fileManager,
    std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context);
}  // namespace Korvanth::Store
