#pragma once
// The store of open OneNote-backed notebooks, the root of the model tree. It
// owns the store thread, on which all model work runs one block at a time,
// and reaches the data model of open notebooks and its hierarchy cache.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWModelObjectBase.h"

class DataModel;
class ImportedNotebookDataAccess;
struct MWImportedNotebookDTO;
class KRThread;
class MWNotebook;
class MWOneNoteFileMonitor;
class MWSectionGroup;
class MWTocItem;

class MWStore : public MWModelObjectBase {
public:
    // The store thread is named after the application: "<app>.store".
    static constexpr char kThreadName[] = "Pellary.store";

    static constexpr uint32_t kDefaultNotebookColor = 0xAA9595;

    // `records`: the notebook records; none keeps the store to notebooks
    // opened by path. The store folder is the application's "Vaultmere".
    explicit MWStore(std::shared_ptr<DataModel> dataModel = nullptr,
                     std::shared_ptr<ImportedNotebookDataAccess> records = nullptr);
    ~MWStore() override;
    static std::shared_ptr<MWStore> create(std::shared_ptr<DataModel> dataModel = nullptr,
                                           std::shared_ptr<ImportedNotebookDataAccess> records = nullptr);

    std::string storeFolder() const { return storeFolder_; }
    std::shared_ptr<ImportedNotebookDataAccess> records() const { return records_; }

    // ------------------------------------------------------------ records
    // Opens every recorded notebook (after reconciling the records with the
    // store folder) and reads each; the notebooks land in the data model.
    void readFromCacheIntoNotebooks();
    std::vector<MWImportedNotebookDTO> _validateNotebookList();
    std::shared_ptr<MWNotebook> _addNotebookUsingDTO(const MWImportedNotebookDTO& record);
    // Makes the folder <store folder>/<name>, records it and opens it as a
    // fresh notebook. The name must pass the naming rules (KRException).
    std::shared_ptr<MWNotebook> createNotebookInCacheWithName(const std::string& name);
    // Records and reads an existing folder; none when a notebook of that
    // name is already open.
    std::shared_ptr<MWNotebook> openNotebookUsingDTO(const MWImportedNotebookDTO& record);
    std::shared_ptr<MWNotebook> findNotebookWithShortName(const std::string& name) const;
    std::shared_ptr<MWNotebook> findOrCreateNotebookForSectionInFormat(const MWFormatPtr& format);
    static std::string _getInboxNotebookNameForFormat(const MWFormatPtr& format);
    static bool isInbox(const std::string& name);
    // Moves a notebook's folder to another place. Refuses an occupied
    // destination; the record changes before the old folder goes, and the
    // old folder goes last, so a failure never loses the notebook.
    bool changeLocationOfNotebook(const std::shared_ptr<MWNotebook>& notebook, const std::string& storageType,
                                  const std::string& externalPath);
    void regenFileGuidForOneFileAtPath(const std::string& path);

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
    // The duplicate check walks these: the notebooks, then each notebook's
    // groups and sections, deepest first.
    std::vector<std::shared_ptr<MWTocItem>> allTocItems() const;
    bool tocCachingEnabled() const { return tocCaching_; }
    void setTocCachingEnabled(bool value) { tocCaching_ = value; }

    // Opens the notebook folder on the store thread: the notebook joins the
    // open notebooks and is read from its folder. Throws what the read threw.
    std::shared_ptr<MWNotebook> openNotebookAtPath(const std::string& folder);

    // Runs the work on the store thread and waits (inline when already there).
    void performAndWait(const std::function<void()>& work);

    // ------------------------------------------------------------ locations and imports
    // What a create at a chosen location gives: the notebook (none after a
    // failure) and whether a failure was reported.
    struct NotebookResult {
        std::shared_ptr<MWNotebook> result;
        bool isErrorOccurred = false;
    };
    // False, with an alert, for the reserved inbox name.
    static bool checkOpenSystemReserved(const std::string& name);
    // True, with an alert, when an open notebook has the name.
    bool _checkNotebookOpened(const std::string& name) const;
    // Appends " copy" while an open notebook has the name.
    void _adjustNotebookNameIfDuplicates(std::string& name) const;
    // The folder the model works in for a notebook kept at `externalPath`:
    // that path itself on a built-in disk (a lone section file there goes
    // into its format's inbox notebook instead); for anything else, a copy
    // in the store folder under the external folder's name.
    std::string notebookLocalPathForExternalPath(const std::string& externalPath,
                                                 const std::string& storageType) const;
    // A new notebook at a chosen location ("file://" addresses accepted).
    // None when the name is refused (open already, or unusable as a folder
    // name of the store), with an alert.
    std::optional<NotebookResult> createNewNotebookWithExternalPath(const std::string& externalPath,
                                                                    const std::string& storageType,
                                                                    uint32_t color);
    // Records and makes a new notebook without reading it; none when a
    // notebook of that name is open.
    std::shared_ptr<MWNotebook> createNotebookInCacheUsingDTO(const MWImportedNotebookDTO& record);
    // The bundled guide ships as a zip archive: it becomes a notebook of the
    // store, under the archive's name or, when taken, that name plus " copy".
    void importUserGuideFromPath(const std::string& archivePath);
    static MWFormatPtr notebookFormatForPath(const std::string& path);
    std::shared_ptr<MWNotebook> findNotebookWithExternalTocPath(const std::string& tocPath) const;
    std::shared_ptr<MWSectionGroup> findSectionGroupWithExternalTocPath(const std::string& tocPath) const;
    bool validateModel() { return true; }

    // The monitor that every notebook of the store reports outside file
    // operations to; made on first use.
    std::shared_ptr<MWOneNoteFileMonitor> fileMonitor();
    // Called by the monitor before a section file is replaced; none by
    // default.
    using SectionUpdateHook =
        std::function<void(const std::string& path, const std::shared_ptr<MWModelFileManager>& fileManager)>;
    SectionUpdateHook onBeforeSectionUpdate() const;
    void setOnBeforeSectionUpdate(SectionUpdateHook hook);
    // Called with every notebook the store makes; none by default.
    using NotebookHook = std::function<void(const std::shared_ptr<MWNotebook>&)>;
    void setOnNewNotebook(NotebookHook hook);

private:
    std::shared_ptr<MWNotebook> makeNotebook(const std::string& folder, const MWImportedNotebookDTO* record);

    std::shared_ptr<DataModel> dataModel_;
    std::shared_ptr<ImportedNotebookDataAccess> records_;
    std::string storeFolder_;
    std::shared_ptr<KRThread> thread_;
    std::atomic<bool> tocCaching_{false};
    mutable std::mutex hooksLock_;
    std::shared_ptr<MWOneNoteFileMonitor> fileMonitor_;
    SectionUpdateHook onBeforeSectionUpdate_;
    NotebookHook onNewNotebook_;
};
