#pragma once
// Interfaces through which application features reach notebooks, groups,
// sections and pages without knowing which notebook model holds them: the
// tree view, the clipboard and search keep these types only, so a single
// implementation of each serves OneNote-backed and native notebooks alike.
//
// Section and page protocols carry only what their callers here need so far;
// the section and page models add their members beside these.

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

class SectionModelBase : public virtual ModelObjectBase {
public:
    // Encrypted and not unlocked in this session.
    virtual bool isLocked() = 0;
};

class PageModelBase : public virtual ModelObjectBase {
public:
    virtual std::shared_ptr<SectionModelBase> parentSection() = 0;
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
