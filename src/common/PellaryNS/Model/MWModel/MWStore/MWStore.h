#pragma once
// The store of open OneNote-backed notebooks, the root of the model tree. It
// owns the store thread, on which all model work runs one block at a time,
// and reaches the data model of open notebooks and its hierarchy cache.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWModelObjectBase.h"

class DataModel;
class KRThread;
class MWNotebook;
class MWTocItem;

class MWStore : public MWModelObjectBase {
public:
    // The store thread is named after the application: "<app>.store".
    static constexpr char kThreadName[] = "Pellary.store";

    explicit MWStore(std::shared_ptr<DataModel> dataModel = nullptr);
    ~MWStore() override;
    static std::shared_ptr<MWStore> create(std::shared_ptr<DataModel> dataModel = nullptr);

    std::shared_ptr<KRThread> thread() const { return thread_; }
    DataModel* dataModel() const { return dataModel_.get(); }
    std::shared_ptr<DataModel> sharedDataModel() const { return dataModel_; }

    std::shared_ptr<MWStore> modelRoot() override;
    std::shared_ptr<MWNotebook> notebook() override { return nullptr; }
    std::shared_ptr<HierarchyCache> cacheManager() override;
    std::string name() const override { return "OneStore"; }
    std::string shortID() const override { return name(); }
    std::string pathInModel() const override { return name(); }
    std::string pathInNotebook() const override { return {}; }
    std::string fullID() const override { return name(); }
    std::string shortDisplayPathWithSeparator(const std::string&) const override { return {}; }
    KRUUID modelObjectId() const override { return KRUUID::Empty(); }

    std::vector<std::shared_ptr<MWNotebook>> notebooks() const;
    // Every open notebook first, then for each notebook all its section
    // groups and sections at any depth.
    std::vector<std::shared_ptr<MWTocItem>> allTocItems() const;
    bool tocCachingEnabled() const { return tocCaching_; }
    void setTocCachingEnabled(bool value) { tocCaching_ = value; }

    // Opens the notebook folder on the store thread: the notebook joins the
    // open notebooks and is read from its folder. Throws what the read threw.
    std::shared_ptr<MWNotebook> openNotebookAtPath(const std::string& folder);

    // Runs the work on the store thread and waits (inline when already there).
    void performAndWait(const std::function<void()>& work);

private:
    std::shared_ptr<DataModel> dataModel_;
    std::shared_ptr<KRThread> thread_;
    std::atomic<bool> tocCaching_{false};
};
