#pragma once
// One section file of a notebook folder: its identity and ancestor GUIDs,
// its display properties from the section metadata, the revision of the file
// the model last read or wrote, and its page list with the pages' levels.
// Changes to the page list are made in memory first and then written to the
// file as a new revision on the store thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWTocItem.h"
#include "shared/utils/UUID.h"

class MWNotebook;
class MWPage;
class MWSectionGroup;

namespace Korvanth::MSONE {
class Facade;
class JcidPageMetaData;
class JcidPageSeriesNode;
class JcidPersistablePropertyContainerForTOCSectionGenerated;
class JcidSectionMetaData;
class JcidSectionNode;
class SectionObjectSpace;
}  // namespace Korvanth::MSONE
namespace Korvanth::MSONESTORE {
class ISecurityContext;
class RevisionManifestNew;
}  // namespace Korvanth::MSONESTORE

class MWSection : public MWTocItem {
public:
    using PagePtr = std::shared_ptr<MWPage>;
    using PageList = std::vector<PagePtr>;
    using PageCompletion = std::function<void(const PagePtr&)>;
    using BoolCompletion = std::function<void(bool)>;
    using Done = std::function<void()>;
    using UserInfo = std::map<std::string, std::string>;
    using SecurityContextPtr = std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext>;
    using FacadePtr = std::shared_ptr<Korvanth::MSONE::Facade>;

    // The index that always appends a new page.
    static constexpr uint32_t kAppendIndex = 0xFFFFFFFFu;
    // The ancestor a new file gets when the section has none.
    static constexpr char kDefaultAncestorGuid[] = "b6e6aadd-c858-42b1-80e3-38893db89a22";

    explicit MWSection(const std::shared_ptr<MWModelObjectBase>& parent);
    ~MWSection() override;
    static std::shared_ptr<MWSection> newWithParentAndPath(const std::shared_ptr<MWModelObjectBase>& parent,
                                                           const std::string& path);
    // A section with the colour set (the name is left to the caller).
    static std::shared_ptr<MWSection> initWithParent(const std::shared_ptr<MWModelObjectBase>& parent,
                                                     const std::string& name = {}, uint32_t color = 0);

    // ------------------------------------------------------------ navigation
    std::string fileName() const override;
    std::string shortID() const override { return fileName(); }
    std::string facadePath() override { return path(); }
    std::shared_ptr<MWSectionGroup> sectionGroup() const;
    std::shared_ptr<MWSectionGroup> parentSectionGroup() const { return sectionGroup(); }
    std::string link() const override;
    std::string description() const;
    bool isEqualToSection(const MWSection& other) const { return path() == other.path(); }

    // ------------------------------------------------------------ flags
    bool hasFile() const { return hasFile_; }
    void setHasFile(bool value) { hasFile_ = value; }
    bool isPendingDelete() const override { return pendingDelete_; }
    void setIsPendingDelete(bool value) { pendingDelete_ = value; }
    bool isPendingReload() const { return pendingReload_; }
    void setIsPendingReload(bool value) { pendingReload_ = value; }
    bool is2007() const { return is2007_; }
    void setIs2007(bool value) { is2007_ = value; }
    bool isTempCopy() const { return tempCopy_; }
    void setIsTempCopy(bool value) { tempCopy_ = value; }
    bool isLocked() const { return locked_; }
    void setIsLocked(bool value);
    bool isEncrypted() const { return encrypted_; }
    void setIsEncrypted(bool value);
    bool encryptionInProgress() const { return encryptionInProgress_; }
    std::string hyperlinkEntityGuidStr() const;
    void setHyperlinkEntityGuidStr(const std::string& value);
    // The file is in the packaging that online services produce: the model
    // keeps it in the tree but cannot read or write it.
    bool isPackaged() const { return packaged_; }

    bool isReadonly() const;
    std::string readonlyReason() const;

    // ------------------------------------------------------------ reading
    // Reads the header (identity, format, revision; throws when the file has
    // no readable header) and then, when the file changed since the model
    // last saw it, the page list. Runs on the store thread.
    void readCPP();
    void _readCPP();
    // The quick read of a folder scan: identity, metadata, encryption flags.
    void read(const std::string& path);
    void readTocSectionCPP(Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry);
    // 1 desktop section, 2 cell-storage section, 0 other; 1 for the 2007
    // format, 2 for 2010, 0 other. Both 0 on any failure.
    void readFileType(int* type, int* version);
    void _loadPageList(Korvanth::MSONE::JcidSectionNode* node);
    void _setPagesFromFile(const PageList& pages, bool raiseEvents);
    void onChildsLoadingCompleted() override;
    // The file changed on disk since the last read (by modification date).
    bool fileChangedSinceRead();
    uint64_t fileRevision() const;

    // ------------------------------------------------------------ page list
    PageList pages() const;
    PageList allPages() const { return pages(); }
    void _addPage(const PagePtr& page);
    void _addPage(const PagePtr& page, uint32_t index);
    void _resetPages();
    bool _isSettingPagesInProgress() const;

    // ------------------------------------------------------------ revision
    bool wasUpdatedSinceLastWrite();
    void updateLastRevToCurrent();
    // The same from a facade whose store is open: its header is current.
    void updateLastRevToCurrent(const FacadePtr& facade);
    void updateLastRevToUndefined();
    uint64_t touchFile();
    uint64_t fileSize();
    uint64_t lastModificationDate();
    void cleanCacheAndTmpFolders();

    // ------------------------------------------------------------ security contexts
    SecurityContextPtr securityContext() const override;
    void setSecurityContext(SecurityContextPtr context);
    static void cacheSecurityContext(const SecurityContextPtr& context, const std::string& path);
    static SecurityContextPtr GetCachedSecurityContextForPath(const std::string& path);
    // Forgets the context kept for the path (after a lock).
    static void removeCachedSecurityContextForPath(const std::string& path);

    // ------------------------------------------------------------ identity
    void setFileIdentityGuid(const KRUUID& value) override;
    void checkAndFixGuid() override;
    void ensureHyperlinkGuidUnique();
    void _copyDataFromSectionMetaRoot(Korvanth::MSONE::JcidSectionMetaData& meta);
    void _copyDataToSectionMetaRoot(Korvanth::MSONE::JcidSectionMetaData& meta) const;
    bool _equalToSectionMetaRoot(Korvanth::MSONE::JcidSectionMetaData& meta) const;

    // ------------------------------------------------------------ writing
    // On the store thread (inline when already there, else the caller waits).
    // Throws what the write threw.
    void write();
    void writeWithoutLock();
    void writeWithoutLockUsingFacade(const FacadePtr& facade);
    // The write itself, on the calling thread. Returns whether a revision was
    // written. Throws when the file cannot be read or written.
    bool _writeWithoutLockWithExtra(const Done& extra, FacadePtr facade, bool updatePages);
    // Caches the section, then writes in the background; the completion
    // always runs, with whether the write succeeded.
    void _writeStateAsync(const BoolCompletion& completion);
    void saveWithCompletion(const BoolCompletion& completion);

    std::shared_ptr<MWSection> createTempCopy();
    void restoreFromCopy(const std::shared_ptr<MWSection>& copy);
    void repairWithCompletion(const BoolCompletion& completion);
    void compressWithCompletion(const Done& completion);

    Korvanth::UUID embedFileAtPath(const std::string& path);
    Korvanth::UUID embedFileAtPath(const std::string& path, const Korvanth::UUID& guid);
    KRUUID writeFile(const std::string& path);
    void extractFileWithGuid(const Korvanth::UUID& guid, const std::string& toPath);
    std::vector<uint8_t> extractFileWithGuid(const Korvanth::UUID& guid);
    bool hasEmbeddedFileWithGuid(const Korvanth::UUID& guid);

    // ------------------------------------------------------------ pages: create
    void createPageAt(uint32_t index, bool resetIndent, const UserInfo& userInfo,
                      const PageCompletion& completion);
    void createPageAt(uint32_t index, const UserInfo& userInfo, const PageCompletion& completion);
    void createPageWithUserInfo(const UserInfo& userInfo);
    void createPageWithName(const std::string& name, const PageCompletion& completion);
    void createPageWithCompletion(const PageCompletion& completion);
    void createPageWithName(const std::string& name, uint32_t index, uint64_t level,
                            const PageCompletion& completion);
    void createFirstPageSilentWithUserInfo(const UserInfo& userInfo, bool* success);
    PagePtr _createPageWithName(const std::string& name, uint32_t index, uint64_t level, bool skipWrite,
                                bool skipEvents, const UserInfo& userInfo, const PageCompletion& completion,
                                bool* success);

    // ------------------------------------------------------------ pages: delete
    void deletePageAsync(const PagePtr& page);
    void _deletePage(const PagePtr& page);
    void _deletePagesWithChildrenForCollapsedPages(const PageList& pages, const BoolCompletion& completion);
    void deletePages(const PageList& pages, const BoolCompletion& completion);
    void _deletePages(const PageList& pages);
    void _deletePages(const PageList& pages, const BoolCompletion& completion, bool isAsync);
    void _checkFirstPageLevelIn(const PageList& pages);

    // ------------------------------------------------------------ pages: levels
    void setLevelWithoutWrite(uint64_t level, const PagePtr& page);
    void setLevel(uint64_t level, const PagePtr& page, const Done& done = nullptr);
    void increasePageLevel(const PagePtr& page, const Done& done = nullptr);
    void decreasePageLevel(const PagePtr& page, const Done& done = nullptr);
    void increasePagesLevel(const PageList& pages, const Done& done = nullptr);
    void decreasePagesLevel(const PageList& pages, const Done& done = nullptr);
    void writeAfterLevelChange(const Done& done);

    // ------------------------------------------------------------ queries
    PagePtr findPageByShortName(const std::string& name) const;
    PagePtr pageBefore(const MWPage& page) const;
    PagePtr pageAfter(const MWPage& page) const;
    PagePtr topLevelPageBefore(const MWPage& page) const;
    PagePtr topLevelPageAfter(const MWPage& page) const;
    std::shared_ptr<MWSection> sectionBefore();
    std::shared_ptr<MWSection> sectionAfter();
    bool isDescendandOfSectionGroup(const std::shared_ptr<MWSectionGroup>& group) const;
    uint64_t _getTargetIdentLevel(uint64_t index) const;
    uint64_t _getIndexAfterPositioningPage(const PagePtr& page) const;
    // Index in the page list by page identifier; none when absent.
    std::optional<size_t> indexOfPage(const MWPage& page) const;
    void _debugPrintPageList(const PageList& pages, const std::string& label) const;

    // ------------------------------------------------------------ section model protocol
    KRUUID objectGuid() const;
    void setObjectGuid(const KRUUID& guid);
    std::string auxId() const;
    void setAuxId(const std::string& text);
    std::string externalPath();
    std::string shortDisplayPathWithSeparator(const std::string& separator) const override;
    int64_t orderInParent() const { return notebookElementOrderingId(); }
    void setOrderInParent(int64_t value) { setNotebookElementOrderingId(static_cast<uint32_t>(value)); }
    bool canRename() const { return !isReadonly(); }
    void renameTo(const std::string& name) { setName(name); }
    std::optional<KRError> validateRenameToName(const std::string& name);
    std::shared_ptr<MWNotebook> parentNotebook() { return notebook(); }
    bool isDataAvailable() const { return hasFile(); }
    void setIsDataAvailable(bool value) { setHasFile(value); }
    void load() { readCPP(); }
    void save();
    void saveWithCompletionHandler(const Done& handler);
    PagePtr initPageWithAuxId(const std::string& auxId);
    void addPageUnsafe(const PagePtr& page);
    bool shouldSkipPageReload();
    void setShouldSkipPageReload(bool value);
    void createPageWithNameAtIndex(const std::string& name, int64_t index, const PageCompletion& handler);
    void createPageWithNameAtIndexLevel(const std::string& name, int64_t index, int64_t level,
                                        const PageCompletion& handler);
    // The name is not used: the page gets the empty name.
    void createPageWithNameAtIndexResetIndent(const std::string& name, int64_t index, bool resetIndent,
                                              const PageCompletion& handler);
    void deletePage(const std::shared_ptr<MWModelObjectBase>& page);
    void deletePagesCompletionHandler(const std::vector<std::shared_ptr<MWModelObjectBase>>& objects,
                                      const BoolCompletion& handler);

private:
    friend class MWPage;
    // The content part of a write: rebuilds the section node's page series
    // from the page list, filling the manifest; returns the changed metadata
    // of pages already in the file.
    struct WriteState;
    void _getChangesForMetaNodes(Korvanth::MSONE::JcidSectionMetaData& meta, WriteState& state);
    void _getChangesForContentNodes(Korvanth::MSONE::JcidSectionNode& node, WriteState& state);
    void _updateMetaInPageOS(WriteState& state, const FacadePtr& facade);
    void readHeader();
    bool _removePage(const MWPage& page);
    bool _refusesWritesOnlyForMissingFile() const;
    void runOnStoreThread(const std::function<void()>& work);

    mutable std::recursive_mutex pagesLock_;
    PageList pages_;
    bool settingPagesInProgress_ = false;
    std::mutex mergeLock_;

    std::atomic<bool> stopEncrypting_{false};
    std::atomic<bool> locked_{false};
    std::atomic<bool> encrypted_{false};
    std::atomic<bool> encryptionInProgressInternal_{false};
    std::atomic<bool> encryptionInProgress_{false};
    std::atomic<bool> is2007_{false};
    std::atomic<bool> tempCopy_{false};
    std::atomic<bool> hasFile_{true};
    std::atomic<bool> pendingDelete_{false};
    std::atomic<bool> pendingReload_{false};
    bool packaged_ = false;

    mutable std::mutex fieldsLock_;
    uint64_t currentFileRevision_ = 0;
    KRUUID guidFileVersion_ = KRUUID::Empty();
    std::string hyperlinkEntityGuidStr_;
    SecurityContextPtr securityContext_;
    mutable KRUUID fallbackObjectGuid_ = KRUUID::Empty();

    // ------------------------------------------------------------ sectprot
    // Members of protection, page move and copy, tags, attachments, search
    // requests and the page load tracker go below this line.
public:
    // Protection. Each password job runs on the store thread, the caller
    // waiting; it answers whether the file now carries what was asked.
    bool verifyPassword(const std::string& password);
    bool unlock(const std::string& password);
    bool _unlock(const std::string& password);
    void lock();
    void _lock();
    // None removes the password.
    bool setPassword(const std::optional<std::string>& password);
    bool _setPassword(const std::optional<std::string>& password);
    bool removePassword();
    bool _removePassword();
    // Only when the old password is right; the whole file is written again
    // under the new one whatever `reencrypt` says.
    bool changePassword(const std::string& oldPassword, const std::string& newPassword, bool reencrypt);
    void _registerUnlockedInModel();
    void stopEncrypting() { stopEncrypting_ = true; }
    void freezeLockTimeCounter();
    void refreshLockTimeCounter();
    bool lockIfNeeded();
    // The encrypted sections unlocked at present, of every store.
    static std::vector<std::shared_ptr<MWSection>> unlockedEncryptedSections();
    // Locks the section when the user has left it and wants it locked then.
    static void setLockOnLeavingSection(bool value);

    // The same jobs on a background task; the handler runs once on that
    // task when the job is over, with the error when it did not do what was
    // asked (none on success). Unlocking hands over its answer: a wrong
    // password is `false` with no error, a failure `false` with the error.
    using ProtectionHandler = std::function<void(const std::optional<KRError>& error)>;
    using UnlockHandler = std::function<void(bool unlocked, const std::optional<KRError>& error)>;
    static constexpr char kProtectionErrorDomain[] = "SectionProtection";
    void setPasswordAsync(const std::optional<std::string>& password, const ProtectionHandler& handler);
    void removePasswordAsync(const ProtectionHandler& handler);
    void changePasswordAsync(const std::string& oldPassword, const std::string& newPassword, bool reencrypt,
                             const ProtectionHandler& handler);
    void unlockAsync(const std::string& password, const UnlockHandler& handler);

    // Display colour as 0xRRGGBB, the same for light and dark appearance;
    // none when no colour is stored.
    std::optional<uint32_t> color() const;
    // "#RRGGBB", none when no colour is stored.
    std::optional<std::string> colorHex() const;
    // Stores the colour of "#RRGGBB" (the "#" may be left out); none clears
    // the colour. Text of any other form changes nothing and answers false.
    bool setColorHex(const std::optional<std::string>& hex);

    // Page move and copy; the receiver is the target section.
    using MoveCompletion = std::function<void(bool success, const PageList& pages)>;
    using InsertCompletion = std::function<void(bool success, const PageList& pages, bool carriedOut)>;
    using LevelMap = std::map<PagePtr, uint64_t>;
    void movePages(const PageList& pages, bool showProgress, const MoveCompletion& completion);
    void movePages(const PageList& pages, const PagePtr& after, bool showProgress,
                   const MoveCompletion& completion);
    void movePages(const PageList& pages, const PagePtr& after, uint64_t level, bool showProgress,
                   const MoveCompletion& completion);
    void copyPages(const PageList& pages, bool showProgress, const MoveCompletion& completion);
    void copyPages(const PageList& pages, const PagePtr& after, bool showProgress,
                   const MoveCompletion& completion);
    void copyPages(const PageList& pages, const PagePtr& after, uint64_t level, bool showProgress,
                   const MoveCompletion& completion);
    void _insertPages(const PageList& pages, const PagePtr& after, uint64_t level, bool deleteFromSource,
                      bool showProgress, const InsertCompletion& completion);
    bool _checkForChangesBeforeMovingPages(const PageList& pages, const PagePtr& after, uint64_t level);
    static LevelMap _adjustLevelsForPages(const PageList& pages, int64_t level);
    static bool _isSubpage(const PagePtr& page, const PageList& moved, int64_t rootLevel,
                           const PageList& original);
    void _movePages(const PageList& pages, const PagePtr& after);
    static PagePtr _insertPage(const PagePtr& page, const std::shared_ptr<MWSection>& section, uint64_t index,
                               uint64_t level, bool asACopy);
    static uint64_t _getIndexAfterPositioningPage(const PagePtr& page, const PageList& list);

private:
    class LockTimer;
    std::shared_ptr<LockTimer> lockTimer();
    std::mutex lockTimerLock_;
    std::shared_ptr<LockTimer> lockTimer_;
};
