#pragma once
// Interfaces through which application features reach notebooks, groups,
// sections and pages without knowing which notebook model holds them: the
// tree view, the clipboard and search keep these types only, so a single
// implementation of each serves OneNote-backed and native notebooks alike.
//
// Each protocol is defined once, here: the OneNote-backed model answers them
// through small adapter objects (its own classes keep typed accessors under
// the same names), and every feature holds only these types.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRUUID.h"

class MWModelObjectBase;

class ModelObjectBase {
public:
    using Date = std::optional<std::chrono::system_clock::time_point>;

    virtual ~ModelObjectBase() = default;

    virtual KRUUID objectGuid() const = 0;
    virtual void setObjectGuid(const KRUUID& value) = 0;
    // The upper-case text of objectGuid, or the empty text.
    virtual std::string auxId() const = 0;
    virtual void setAuxId(const std::string& value) = 0;
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual std::string iconName() const = 0;
    virtual void setIconName(const std::string& value) = 0;
    virtual bool isReadonly() = 0;
    virtual std::string readonlyReason() = 0;
    // A stored 32-bit colour; none when the object shows no colour.
    virtual std::optional<uint32_t> color() const = 0;
    virtual std::optional<std::string> colorHex() const = 0;
    virtual void setColorHex(const std::optional<std::string>& value) = 0;
    virtual Date dateCreated() const = 0;
    virtual void setDateCreated(Date value) = 0;
    virtual Date dateLastModified() const = 0;
    virtual void setDateLastModified(Date value) = 0;
    // The model that owns the object (for the OneNote-backed model, its store).
    virtual std::shared_ptr<void> dataModel() const = 0;
    virtual std::string link() const = 0;
    virtual std::string path() const = 0;
    virtual void setPath(const std::string& value) = 0;
    virtual std::string pathInModel() const = 0;
    virtual std::string externalPath() = 0;
    virtual void setExternalPath(const std::string& value) = 0;
    virtual std::string shortDisplayPathWithSeparator(const std::string& separator) const = 0;

    // The object of the OneNote-backed model behind this one; none for an
    // object of the other model. Two protocol objects stand for the same
    // object when these agree.
    virtual std::shared_ptr<MWModelObjectBase> oneNoteObject() const { return nullptr; }
};

class PageModelBase;
class SectionGroupModelBase;

class SectionModelBase : public virtual ModelObjectBase {
public:
    using PagePtr = std::shared_ptr<PageModelBase>;
    using PageList = std::vector<PagePtr>;
    using ObjectList = std::vector<std::shared_ptr<ModelObjectBase>>;
    using Done = std::function<void()>;
    using PageHandler = std::function<void(PagePtr page)>;
    using DoneHandler = std::function<void(bool done)>;
    // Whether the pages arrived, and the pages as they now stand in the
    // target section.
    using PagesHandler = std::function<void(bool done, PageList pages)>;

    // Encrypted and not unlocked in this session.
    virtual bool isLocked() = 0;
    virtual bool isEncrypted() = 0;
    virtual bool isTempCopy() = 0;
    virtual bool encryptionInProgress() = 0;

    virtual int64_t orderInParent() const = 0;
    virtual void setOrderInParent(int64_t value) = 0;
    virtual bool canRename() = 0;
    virtual void renameTo(const std::string& name) = 0;
    virtual std::optional<KRError> validateRenameToName(const std::string& name) = 0;
    virtual std::shared_ptr<SectionGroupModelBase> parentNotebook() = 0;
    virtual std::shared_ptr<SectionGroupModelBase> parentSectionGroup() = 0;
    virtual bool isDataAvailable() = 0;
    virtual void setIsDataAvailable(bool value) = 0;
    virtual void load() = 0;
    virtual void save() = 0;
    virtual void saveWithCompletionHandler(Done handler) = 0;
    virtual bool shouldSkipPageReload() = 0;
    virtual void setShouldSkipPageReload(bool value) = 0;

    virtual PageList pages() = 0;
    virtual PagePtr findPageByShortName(const std::string& name) = 0;
    virtual PagePtr initPageWithAuxId(const std::string& auxId) = 0;
    // An index of -1 (any index past the end) appends.
    virtual void createPageWithName(const std::string& name, PageHandler handler) = 0;
    virtual void createPageWithName(const std::string& name, int64_t index, PageHandler handler) = 0;
    virtual void createPageWithName(const std::string& name, int64_t index, int64_t level,
                                    PageHandler handler) = 0;
    virtual void createPageWithNameResetIndent(const std::string& name, int64_t index, bool resetIndent,
                                               PageHandler handler) = 0;
    // Objects of another model in the lists are passed over.
    virtual void deletePage(const std::shared_ptr<ModelObjectBase>& page) = 0;
    virtual void deletePages(const ObjectList& pages, DoneHandler handler) = 0;
    virtual void increasePagesLevel(const ObjectList& pages) = 0;
    virtual void decreasePagesLevel(const ObjectList& pages) = 0;
    // The receiver is the target; no `after` puts the pages first.
    virtual void movePages(const ObjectList& pages, bool showProgress, PagesHandler handler) = 0;
    virtual void movePages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                           bool showProgress, PagesHandler handler) = 0;
    virtual void movePages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                           int64_t level, bool showProgress, PagesHandler handler) = 0;
    virtual void copyPages(const ObjectList& pages, bool showProgress, PagesHandler handler) = 0;
    virtual void copyPages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                           bool showProgress, PagesHandler handler) = 0;
    virtual void copyPages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                           int64_t level, bool showProgress, PagesHandler handler) = 0;

    // Protection; each answers whether the section now is as asked.
    virtual bool verifyPassword(const std::string& password) = 0;
    virtual bool unlock(const std::string& password) = 0;
    virtual void lock() = 0;
    virtual bool setPassword(const std::string& password) = 0;
    virtual bool removePassword() = 0;
    // The new password only when the old one is right; the whole file is
    // written again under the new one either way of `reencrypt`.
    virtual bool changePassword(const std::string& oldPassword, const std::string& newPassword,
                                bool reencrypt) = 0;
    virtual void stopEncrypting() = 0;
    virtual void refreshLockTimeCounter() = 0;
    virtual void freezeLockTimeCounter() = 0;
    virtual bool lockIfNeeded() = 0;
};

class PageModelBase : public virtual ModelObjectBase {
public:
    virtual std::shared_ptr<SectionModelBase> parentSection() = 0;
    virtual std::shared_ptr<SectionGroupModelBase> parentNotebook() = 0;
    virtual int64_t level() = 0;
    virtual void setLevel(int64_t value) = 0;
    virtual std::string displayName() = 0;
    virtual bool hasSubpages() = 0;
    // The link to one object on the page; empty when none can be made.
    virtual std::string linkToPageObject(const std::string& objectId) = 0;
    virtual void loadMeta() = 0;
    virtual void saveMeta() = 0;
    virtual void loadContent() = 0;
    virtual void saveContent() = 0;
    virtual void increaseLevel() = 0;
    virtual void decreaseLevel() = 0;
};

class SectionGroupModelBase : public virtual ModelObjectBase {
public:
    using SectionPtr = std::shared_ptr<SectionModelBase>;
    using GroupPtr = std::shared_ptr<SectionGroupModelBase>;
    using ObjectPtr = std::shared_ptr<ModelObjectBase>;
    using DoneHandler = std::function<void(bool done)>;
    using SectionHandler = std::function<void(bool done, SectionPtr section)>;
    using GroupHandler = std::function<void(bool done, GroupPtr group)>;

    virtual bool canRename() = 0;
    virtual bool isEmpty() const = 0;
    virtual bool isNotebook() const = 0;
    virtual std::vector<SectionPtr> sections() const = 0;
    virtual std::vector<GroupPtr> sectionGroups() const = 0;
    virtual GroupPtr parentNotebook() const = 0;
    virtual GroupPtr parentSectionGroup() const = 0;
    virtual std::vector<std::shared_ptr<PageModelBase>> allPages() const = 0;
    virtual std::vector<SectionPtr> allSections() const = 0;
    virtual std::vector<GroupPtr> allSectionGroups() const = 0;
    virtual SectionPtr firstSection() const = 0;
    virtual SectionPtr lastSection() const = 0;

    virtual void renameTo(const std::string& name) = 0;
    virtual void load() = 0;
    virtual void save() = 0;
    virtual SectionPtr findSectionByShortName(const std::string& name) const = 0;
    virtual SectionPtr findSectionByPath(const std::string& path) const = 0;
    virtual GroupPtr findSectionGroupByShortName(const std::string& name) const = 0;
    virtual GroupPtr findSectionGroupByPath(const std::string& path) const = 0;
    virtual SectionPtr sectionBefore(const ObjectPtr& section) const = 0;
    virtual SectionPtr sectionAfter(const ObjectPtr& section) const = 0;

    virtual SectionPtr createSection() = 0;
    virtual SectionPtr createSectionWithCreateFirstPage(bool createFirstPage) = 0;
    virtual SectionPtr createSectionWithName(const std::string& name) = 0;
    virtual SectionPtr createSectionWithName(const std::string& name, bool createFirstPage) = 0;
    virtual GroupPtr createSectionGroup() = 0;
    virtual GroupPtr createSectionGroupWithName(const std::string& name) = 0;
    virtual std::optional<KRError> validateNameForNewSection(const std::string& name) = 0;
    virtual std::optional<KRError> validateNameForNewSectionGroup(const std::string& name) = 0;
    virtual std::optional<KRError> validateRenameToName(const std::string& name) = 0;
    virtual void deleteSection(const ObjectPtr& section) = 0;
    virtual void deleteSectionGroup(const ObjectPtr& group) = 0;

    virtual void moveSection(const ObjectPtr& section, const ObjectPtr& after, DoneHandler handler) = 0;
    virtual void copySection(const ObjectPtr& section, const ObjectPtr& after, SectionHandler handler) = 0;
    virtual void moveSectionAndKeepBoth(const ObjectPtr& section, bool showProgress,
                                        SectionHandler handler) = 0;
    virtual void moveSectionAndKeepBoth(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                                        SectionHandler handler) = 0;
    virtual void copySectionAndKeepBoth(const ObjectPtr& section, bool showProgress,
                                        SectionHandler handler) = 0;
    virtual void copySectionAndKeepBoth(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                                        SectionHandler handler) = 0;
    virtual void moveSectionAndReplace(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                                       DoneHandler handler) = 0;
    virtual void copySectionAndReplace(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                                       DoneHandler handler) = 0;
    virtual void moveSectionGroup(const ObjectPtr& group, DoneHandler handler) = 0;
    virtual void copySectionGroup(const ObjectPtr& group, GroupHandler handler) = 0;
    virtual void moveAndKeepBoth(const ObjectPtr& group, bool showProgress, GroupHandler handler) = 0;
    virtual void copyAndKeepBoth(const ObjectPtr& group, bool showProgress, GroupHandler handler) = 0;
    virtual void moveAndReplace(const ObjectPtr& group, bool showProgress, DoneHandler handler) = 0;
    virtual void copyAndReplace(const ObjectPtr& group, bool showProgress, DoneHandler handler) = 0;
    virtual bool canCopyOrMoveIntoSelf(const ObjectPtr& group) = 0;

    // What the hierarchy cache rebuilds the tree with: new objects made for
    // a path (not added), adds without checks or events, and the sort.
    virtual SectionPtr initSectionWithPath(const std::string& path) = 0;
    virtual GroupPtr initSectionGroupWithPath(const std::string& path) = 0;
    virtual void addSectionUnsafe(const ObjectPtr& section) = 0;
    virtual void addSectionGroupUnsafe(const ObjectPtr& group) = 0;
    virtual void sortChildren() = 0;
};
