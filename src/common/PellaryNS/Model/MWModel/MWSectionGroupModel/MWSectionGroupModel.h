#pragma once
// A section group (or notebook) of the OneNote-backed model seen through the
// model protocols: accessors that translate the model's own properties,
// setters that keep nothing for values this model does not keep, forwards
// to the group's operations, and the completion-handler forms of moves and
// copies, which first check that they were given objects of this model.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/PellaryNS/Model/MWModel/MWModelAdapter.h"

class MWSection;
class MWSectionGroup;
class MWNotebook;

// The section and section-group operations that the protocol hands on: by
// default the group's own; a test can put others in their place to watch
// what the protocol forms pass on.
struct MWSectionGroupOperations {
    enum class Transfer { Move, Copy, MoveKeepBoth, CopyKeepBoth, MoveReplace, CopyReplace };
    using SectionPtr = std::shared_ptr<MWSection>;
    using GroupPtr = std::shared_ptr<MWSectionGroup>;

    std::function<void(MWSectionGroup& group, const std::string& name)> renameSectionGroupTo;
    // No name: the next free numbered "New Section". On the store thread,
    // waited for.
    std::function<SectionPtr(MWSectionGroup& group, const std::optional<std::string>& name,
                             bool createFirstPage)>
        createSectionSilently;
    std::function<GroupPtr(MWSectionGroup& group, const std::optional<std::string>& name)> createSectionGroup;
    std::function<std::optional<KRError>(MWSectionGroup& group, const SectionPtr& section,
                                         const std::string& name)>
        validateSection;
    std::function<std::optional<KRError>(MWSectionGroup& group, const GroupPtr& child,
                                         const std::string& name)>
        validateSectionGroup;
    std::function<void(MWSectionGroup& group, const SectionPtr& section)> deleteSection;
    std::function<void(MWSectionGroup& group, const GroupPtr& child)> deleteSectionGroup;
    // `placed`: whether the form names an after-section at all (none placed
    // first); `after` may be none either way.
    std::function<void(MWSectionGroup& into, Transfer kind, const SectionPtr& section, bool placed,
                       const SectionPtr& after, bool showProgress,
                       std::function<void(bool done, SectionPtr result)> completion)>
        transferSection;
    std::function<void(MWSectionGroup& into, Transfer kind, const GroupPtr& group, bool showProgress,
                       std::function<void(bool done, GroupPtr result)> completion)>
        transferSectionGroup;
    std::function<bool(MWSectionGroup& group, const GroupPtr& other)> canCopyOrMoveIntoSelf;

    static MWSectionGroupOperations defaults();
};

class MWSectionGroupModel : public MWModelAdapter<SectionGroupModelBase, MWSectionGroup> {
public:
    explicit MWSectionGroupModel(std::shared_ptr<MWSectionGroup> group);
    // None for none.
    static std::shared_ptr<SectionGroupModelBase> of(const std::shared_ptr<MWSectionGroup>& group);
    // The section as the section protocol sees it (see setSectionMaker).
    static std::shared_ptr<SectionModelBase> sectionOf(const std::shared_ptr<MWSection>& section);
    // How a section of this model becomes a protocol object; the section
    // model installs its own. The default answers the common properties.
    using SectionMaker = std::function<std::shared_ptr<SectionModelBase>(const std::shared_ptr<MWSection>&)>;
    static void setSectionMaker(SectionMaker maker);
    // The operations handed on; tests and the application install theirs.
    static MWSectionGroupOperations& operations();

    std::shared_ptr<MWSectionGroup> group() const { return object_; }

    // ModelObjectBase
    void setObjectGuid(const KRUUID&) override {}
    std::string auxId() const override;
    void setAuxId(const std::string&) override {}
    std::optional<uint32_t> color() const override;
    std::optional<std::string> colorHex() const override { return std::nullopt; }
    void setColorHex(const std::optional<std::string>&) override {}
    Date dateCreated() const override { return std::nullopt; }
    void setDateCreated(Date) override {}
    Date dateLastModified() const override;
    void setDateLastModified(Date value) override;
    std::string path() const override;
    std::string externalPath() override;
    void setExternalPath(const std::string& value) override;
    std::string shortDisplayPathWithSeparator(const std::string& separator) const override;

    // SectionGroupModelBase
    bool canRename() override { return !isReadonly(); }
    bool isEmpty() const override;
    bool isNotebook() const override;
    std::vector<SectionPtr> sections() const override;
    std::vector<GroupPtr> sectionGroups() const override;
    GroupPtr parentNotebook() const override;
    GroupPtr parentSectionGroup() const override;
    std::vector<std::shared_ptr<PageModelBase>> allPages() const override;
    std::vector<SectionPtr> allSections() const override;
    std::vector<GroupPtr> allSectionGroups() const override;
    SectionPtr firstSection() const override;
    SectionPtr lastSection() const override;

    void renameTo(const std::string& name) override;
    void load() override;
    void save() override;
    SectionPtr findSectionByShortName(const std::string& name) const override;
    SectionPtr findSectionByPath(const std::string& path) const override;
    GroupPtr findSectionGroupByShortName(const std::string& name) const override;
    GroupPtr findSectionGroupByPath(const std::string& path) const override;
    SectionPtr sectionBefore(const ObjectPtr& section) const override;
    SectionPtr sectionAfter(const ObjectPtr& section) const override;

    SectionPtr createSection() override;
    SectionPtr createSectionWithCreateFirstPage(bool createFirstPage) override;
    // No first page; a random palette colour. Throws what creation throws
    // (a name the rules refuse, a read-only notebook).
    SectionPtr createSectionWithName(const std::string& name) override;
    SectionPtr createSectionWithName(const std::string& name, bool createFirstPage) override;
    GroupPtr createSectionGroup() override;
    GroupPtr createSectionGroupWithName(const std::string& name) override;
    std::optional<KRError> validateNameForNewSection(const std::string& name) override;
    std::optional<KRError> validateNameForNewSectionGroup(const std::string& name) override;
    std::optional<KRError> validateRenameToName(const std::string& name) override;
    void deleteSection(const ObjectPtr& section) override;
    void deleteSectionGroup(const ObjectPtr& group) override;

    void moveSection(const ObjectPtr& section, const ObjectPtr& after, DoneHandler handler) override;
    void copySection(const ObjectPtr& section, const ObjectPtr& after, SectionHandler handler) override;
    void moveSectionAndKeepBoth(const ObjectPtr& section, bool showProgress, SectionHandler handler) override;
    void moveSectionAndKeepBoth(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                                SectionHandler handler) override;
    void copySectionAndKeepBoth(const ObjectPtr& section, bool showProgress, SectionHandler handler) override;
    void copySectionAndKeepBoth(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                                SectionHandler handler) override;
    void moveSectionAndReplace(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                               DoneHandler handler) override;
    void copySectionAndReplace(const ObjectPtr& section, const ObjectPtr& after, bool showProgress,
                               DoneHandler handler) override;
    void moveSectionGroup(const ObjectPtr& group, DoneHandler handler) override;
    void copySectionGroup(const ObjectPtr& group, GroupHandler handler) override;
    void moveAndKeepBoth(const ObjectPtr& group, bool showProgress, GroupHandler handler) override;
    void copyAndKeepBoth(const ObjectPtr& group, bool showProgress, GroupHandler handler) override;
    void moveAndReplace(const ObjectPtr& group, bool showProgress, DoneHandler handler) override;
    void copyAndReplace(const ObjectPtr& group, bool showProgress, DoneHandler handler) override;
    bool canCopyOrMoveIntoSelf(const ObjectPtr& group) override;

    SectionPtr initSectionWithPath(const std::string& path) override;
    GroupPtr initSectionGroupWithPath(const std::string& path) override;
    void addSectionUnsafe(const ObjectPtr& section) override;
    void addSectionGroupUnsafe(const ObjectPtr& group) override;
    void sortChildren() override;

private:
    using Transfer = MWSectionGroupOperations::Transfer;
    std::shared_ptr<MWNotebook> asNotebook() const;
    void transferSection(Transfer kind, const ObjectPtr& section, bool placed, const ObjectPtr& after,
                         bool showProgress, SectionHandler handler);
    void transferGroup(Transfer kind, const ObjectPtr& group, bool showProgress, GroupHandler handler);
};
