#include "common/PellaryNS/Model/MWModel/MWSectionGroupModel/MWSectionGroupModel.h"

#include <mutex>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionModel.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWSectionColor.h"

namespace {

std::string joinPath(const std::string& base, const std::string& tail) {
    if (tail.empty()) return base;
    if (base.empty()) return tail;
    return base.back() == '/' || tail.front() == '/' ? base + tail : base + "/" + tail;
}

std::shared_ptr<MWSection> asSection(const std::shared_ptr<ModelObjectBase>& object) {
    return object ? std::dynamic_pointer_cast<MWSection>(object->oneNoteObject()) : nullptr;
}

std::shared_ptr<MWSectionGroup> asGroup(const std::shared_ptr<ModelObjectBase>& object) {
    return object ? std::dynamic_pointer_cast<MWSectionGroup>(object->oneNoteObject()) : nullptr;
}

std::optional<uint32_t> shownColor(uint32_t stored) {
    return stored ? std::optional<uint32_t>(stored) : std::nullopt;
}

std::mutex& makerLock() {
    static std::mutex lock;
    return lock;
}

MWSectionGroupModel::SectionMaker& sectionMaker() {
    static MWSectionGroupModel::SectionMaker maker;
    return maker;
}

std::shared_ptr<MWSection> createWithoutFirstPage(MWSectionGroup& group,
                                                  const std::optional<std::string>& name) {
    const uint32_t color = MWSectionColor::getRandomOsColor();
    return name ? group.createSectionWithName(*name, color) : group.createSection(color);
}

}  // namespace

// ---------------------------------------------------------------- operations

MWSectionGroupOperations MWSectionGroupOperations::defaults() {
    MWSectionGroupOperations ops;
    ops.renameSectionGroupTo = [](MWSectionGroup& group, const std::string& name) {
        group.renameSectionGroupTo(name);
    };
    ops.createSectionSilently = [](MWSectionGroup& group, const std::optional<std::string>& name,
                                   bool createFirstPage) -> SectionPtr {
        SectionPtr section;
        auto work = [&] {
            section = createWithoutFirstPage(group, name);
            if (!createFirstPage) return;
            bool made = false;
            try {
                section->createFirstPageSilentWithUserInfo({}, &made);
            } catch (const std::exception& e) {
                MWModelLog(1,
                           std::string("MWSectionGroup.createSectionSilently: no first page: ") + e.what());
            }
            if (!made) section.reset();
        };
        if (auto store = group.modelRoot())
            store->performAndWait(work);
        else
            work();
        return section;
    };
    ops.createSectionGroup = [](MWSectionGroup& group, const std::optional<std::string>& name) -> GroupPtr {
        return name ? group.createSectionGroupWithName(*name) : group.createSectionGroupSilently();
    };
    ops.validateSection = [](MWSectionGroup& group, const SectionPtr& section, const std::string& name) {
        return group.validateSection(section, name);
    };
    ops.validateSectionGroup = [](MWSectionGroup& group, const GroupPtr& child, const std::string& name) {
        return group.validateSectionGroup(child, name);
    };
    ops.deleteSection = [](MWSectionGroup& group, const SectionPtr& section) {
        group.deleteSection(section);
    };
    ops.deleteSectionGroup = [](MWSectionGroup& group, const GroupPtr& child) {
        group.deleteSectionGroup(child);
    };
    ops.transferSection = [](MWSectionGroup& into, Transfer kind, const SectionPtr& section, bool placed,
                             const SectionPtr& after, bool showProgress,
                             std::function<void(bool, SectionPtr)> completion) {
        auto flagOnly = [completion](bool done) {
            if (completion) completion(done, nullptr);
        };
        switch (kind) {
            case Transfer::Move:
                into.moveSection(section, after, showProgress, flagOnly);
                break;
            case Transfer::Copy:
                into.copySection(section, after, showProgress, completion);
                break;
            case Transfer::MoveKeepBoth:
                if (placed)
                    into.moveSectionAndKeepBoth(section, after, showProgress, completion);
                else
                    into.moveSectionAndKeepBoth(section, showProgress, completion);
                break;
            case Transfer::CopyKeepBoth:
                if (placed)
                    into.copySectionAndKeepBoth(section, after, showProgress, completion);
                else
                    into.copySectionAndKeepBoth(section, showProgress, completion);
                break;
            case Transfer::MoveReplace:
                into.moveSectionAndReplace(section, after, showProgress, flagOnly);
                break;
            case Transfer::CopyReplace:
                into.copySectionAndReplace(section, after, showProgress, flagOnly);
                break;
        }
    };
    ops.transferSectionGroup = [](MWSectionGroup& into, Transfer kind, const GroupPtr& group,
                                  bool showProgress, std::function<void(bool, GroupPtr)> completion) {
        auto flagOnly = [completion](bool done) {
            if (completion) completion(done, nullptr);
        };
        switch (kind) {
            case Transfer::Move:
                into.moveSectionGroup(group, showProgress, flagOnly);
                break;
            case Transfer::Copy:
                into.copySectionGroup(group, showProgress, flagOnly);
                break;
            case Transfer::MoveKeepBoth:
                into.moveSectionGroupAndKeepBoth(group, showProgress, completion);
                break;
            case Transfer::CopyKeepBoth:
                into.copySectionGroupAndKeepBoth(group, showProgress, completion);
                break;
            case Transfer::MoveReplace:
                into.moveSectionGroupAndReplace(group, showProgress, flagOnly);
                break;
            case Transfer::CopyReplace:
                into.copySectionGroupAndReplace(group, showProgress, flagOnly);
                break;
        }
    };
    ops.canCopyOrMoveIntoSelf = [](MWSectionGroup& group, const GroupPtr& other) {
        return other && group.canCopyOrMoveIntoSelf(other);
    };
    return ops;
}

MWSectionGroupOperations& MWSectionGroupModel::operations() {
    static MWSectionGroupOperations ops = MWSectionGroupOperations::defaults();
    return ops;
}

// ---------------------------------------------------------------- making

MWSectionGroupModel::MWSectionGroupModel(std::shared_ptr<MWSectionGroup> group)
    : MWModelAdapter(std::move(group)) {}

std::shared_ptr<SectionGroupModelBase> MWSectionGroupModel::of(const std::shared_ptr<MWSectionGroup>& group) {
    return group ? std::make_shared<MWSectionGroupModel>(group) : nullptr;
}

std::shared_ptr<SectionModelBase> MWSectionGroupModel::sectionOf(const std::shared_ptr<MWSection>& section) {
    if (!section) return nullptr;
    SectionMaker maker;
    {
        std::lock_guard<std::mutex> guard(makerLock());
        maker = sectionMaker();
    }
    return maker ? maker(section) : MWSectionModel::of(section);
}

void MWSectionGroupModel::setSectionMaker(SectionMaker maker) {
    std::lock_guard<std::mutex> guard(makerLock());
    sectionMaker() = std::move(maker);
}

std::shared_ptr<MWNotebook> MWSectionGroupModel::asNotebook() const {
    return std::dynamic_pointer_cast<MWNotebook>(object_);
}

// ---------------------------------------------------------------- properties

std::string MWSectionGroupModel::auxId() const {
    const KRUUID guid = objectGuid();
    return guid.isZero() ? std::string() : guid.osgstring();
}

std::optional<uint32_t> MWSectionGroupModel::color() const {
    // Only a notebook shows a colour of its own.
    auto nb = asNotebook();
    return nb ? shownColor(nb->KRColor()) : std::nullopt;
}

ModelObjectBase::Date MWSectionGroupModel::dateLastModified() const {
    return object_->lastModified();
}

void MWSectionGroupModel::setDateLastModified(Date value) {
    object_->setLastModified(value);
}

std::string MWSectionGroupModel::path() const {
    return object_->path();
}

std::string MWSectionGroupModel::externalPath() {
    if (auto nb = asNotebook()) return nb->externalPath();
    auto nb = object_->notebook();
    return nb ? joinPath(nb->externalPath(), object_->pathInNotebook()) : object_->path();
}

void MWSectionGroupModel::setExternalPath(const std::string& value) {
    if (auto nb = asNotebook()) nb->setExternalPath(value);
}

std::string MWSectionGroupModel::shortDisplayPathWithSeparator(const std::string& separator) const {
    if (isNotebook()) return name();
    std::string prefix;
    if (auto parent = parentSectionGroup())
        prefix = parent->shortDisplayPathWithSeparator(separator);
    else if (auto nb = parentNotebook())
        prefix = nb->shortDisplayPathWithSeparator(separator);
    return prefix.empty() ? name() : prefix + separator + name();
}

// ---------------------------------------------------------------- children

bool MWSectionGroupModel::isEmpty() const {
    return object_->isEmpty();
}

bool MWSectionGroupModel::isNotebook() const {
    return object_->isNotebook();
}

std::vector<SectionGroupModelBase::SectionPtr> MWSectionGroupModel::sections() const {
    std::vector<SectionPtr> list;
    for (const auto& section : object_->sections()) list.push_back(sectionOf(section));
    return list;
}

std::vector<SectionGroupModelBase::GroupPtr> MWSectionGroupModel::sectionGroups() const {
    std::vector<GroupPtr> list;
    for (const auto& child : object_->sectionGroups()) list.push_back(of(child));
    return list;
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::parentNotebook() const {
    return of(object_->notebook());
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::parentSectionGroup() const {
    return of(std::dynamic_pointer_cast<MWSectionGroup>(object_->parent()));
}

std::vector<std::shared_ptr<PageModelBase>> MWSectionGroupModel::allPages() const {
    std::vector<std::shared_ptr<PageModelBase>> list;
    for (const auto& section : allSections())
        for (const auto& page : section->pages()) list.push_back(page);
    return list;
}

std::vector<SectionGroupModelBase::SectionPtr> MWSectionGroupModel::allSections() const {
    std::vector<SectionPtr> list;
    for (const auto& section : object_->allSections()) list.push_back(sectionOf(section));
    return list;
}

std::vector<SectionGroupModelBase::GroupPtr> MWSectionGroupModel::allSectionGroups() const {
    std::vector<GroupPtr> list;
    for (const auto& child : object_->allSectionGroups()) list.push_back(of(child));
    return list;
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::firstSection() const {
    return sectionOf(object_->firstSection());
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::lastSection() const {
    return sectionOf(object_->lastSection());
}

// ---------------------------------------------------------------- forwards

void MWSectionGroupModel::renameTo(const std::string& name) {
    operations().renameSectionGroupTo(*object_, name);
}

void MWSectionGroupModel::load() {
    object_->readFromFS();
}

void MWSectionGroupModel::save() {
    object_->write();
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::findSectionByShortName(const std::string& name) const {
    return sectionOf(object_->findSectionByShortName(name));
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::findSectionByPath(const std::string& path) const {
    return sectionOf(object_->findSectionByPath(path));
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::findSectionGroupByShortName(
    const std::string& name) const {
    return of(object_->findSectionGroupByShortName(name));
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::findSectionGroupByPath(const std::string& path) const {
    return of(object_->findSectionGroupByPath(path));
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::sectionBefore(const ObjectPtr& section) const {
    auto own = asSection(section);
    return own ? sectionOf(object_->sectionBefore(own)) : nullptr;
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::sectionAfter(const ObjectPtr& section) const {
    auto own = asSection(section);
    return own ? sectionOf(object_->sectionAfter(own)) : nullptr;
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::createSection() {
    return createSectionWithCreateFirstPage(true);
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::createSectionWithCreateFirstPage(
    bool createFirstPage) {
    return sectionOf(operations().createSectionSilently(*object_, std::nullopt, createFirstPage));
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::createSectionWithName(const std::string& name) {
    return sectionOf(createWithoutFirstPage(*object_, name));
}

SectionGroupModelBase::SectionPtr MWSectionGroupModel::createSectionWithName(const std::string& name,
                                                                             bool createFirstPage) {
    return sectionOf(operations().createSectionSilently(*object_, name, createFirstPage));
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::createSectionGroup() {
    return of(operations().createSectionGroup(*object_, std::nullopt));
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::createSectionGroupWithName(const std::string& name) {
    return of(operations().createSectionGroup(*object_, name));
}

std::optional<KRError> MWSectionGroupModel::validateNameForNewSection(const std::string& name) {
    return operations().validateSection(*object_, nullptr, name);
}

std::optional<KRError> MWSectionGroupModel::validateNameForNewSectionGroup(const std::string& name) {
    return operations().validateSectionGroup(*object_, nullptr, name);
}

std::optional<KRError> MWSectionGroupModel::validateRenameToName(const std::string& name) {
    auto parent = std::dynamic_pointer_cast<MWSectionGroup>(object_->parent());
    return parent ? operations().validateSectionGroup(*parent, object_, name) : std::nullopt;
}

void MWSectionGroupModel::deleteSection(const ObjectPtr& section) {
    auto own = asSection(section);
    if (!own) throw KRException("Not a section of this notebook model");
    operations().deleteSection(*object_, own);
}

void MWSectionGroupModel::deleteSectionGroup(const ObjectPtr& group) {
    auto own = asGroup(group);
    if (!own) throw KRException("Not a section group of this notebook model");
    operations().deleteSectionGroup(*object_, own);
}

// ---------------------------------------------------------------- moves and copies

void MWSectionGroupModel::transferSection(Transfer kind, const ObjectPtr& section, bool placed,
                                          const ObjectPtr& after, bool showProgress, SectionHandler handler) {
    auto own = asSection(section);
    if (!own) {
        // Objects of the other model, or pages, are never moved here.
        if (handler) handler(false, nullptr);
        return;
    }
    // An after-object that is not a section of this model places the section
    // as no after-section does.
    operations().transferSection(*object_, kind, own, placed, asSection(after), showProgress,
                                 [handler](bool done, const std::shared_ptr<MWSection>& result) {
                                     if (handler) handler(done, sectionOf(result));
                                 });
}

void MWSectionGroupModel::transferGroup(Transfer kind, const ObjectPtr& group, bool showProgress,
                                        GroupHandler handler) {
    auto own = asGroup(group);
    if (!own) {
        if (handler) handler(false, nullptr);
        return;
    }
    operations().transferSectionGroup(*object_, kind, own, showProgress,
                                      [handler](bool done, const std::shared_ptr<MWSectionGroup>& result) {
                                          if (handler) handler(done, of(result));
                                      });
}

namespace {
SectionGroupModelBase::SectionHandler flagOnly(SectionGroupModelBase::DoneHandler handler) {
    return [handler](bool done, const SectionGroupModelBase::SectionPtr&) {
        if (handler) handler(done);
    };
}
SectionGroupModelBase::GroupHandler groupFlagOnly(SectionGroupModelBase::DoneHandler handler) {
    return [handler](bool done, const SectionGroupModelBase::GroupPtr&) {
        if (handler) handler(done);
    };
}
}  // namespace

void MWSectionGroupModel::moveSection(const ObjectPtr& section, const ObjectPtr& after, DoneHandler handler) {
    transferSection(Transfer::Move, section, true, after, true, flagOnly(std::move(handler)));
}

void MWSectionGroupModel::copySection(const ObjectPtr& section, const ObjectPtr& after,
                                      SectionHandler handler) {
    transferSection(Transfer::Copy, section, true, after, true, std::move(handler));
}

void MWSectionGroupModel::moveSectionAndKeepBoth(const ObjectPtr& section, bool showProgress,
                                                 SectionHandler handler) {
    transferSection(Transfer::MoveKeepBoth, section, false, nullptr, showProgress, std::move(handler));
}

void MWSectionGroupModel::moveSectionAndKeepBoth(const ObjectPtr& section, const ObjectPtr& after,
                                                 bool showProgress, SectionHandler handler) {
    transferSection(Transfer::MoveKeepBoth, section, true, after, showProgress, std::move(handler));
}

void MWSectionGroupModel::copySectionAndKeepBoth(const ObjectPtr& section, bool showProgress,
                                                 SectionHandler handler) {
    transferSection(Transfer::CopyKeepBoth, section, false, nullptr, showProgress, std::move(handler));
}

void MWSectionGroupModel::copySectionAndKeepBoth(const ObjectPtr& section, const ObjectPtr& after,
                                                 bool showProgress, SectionHandler handler) {
    transferSection(Transfer::CopyKeepBoth, section, true, after, showProgress, std::move(handler));
}

void MWSectionGroupModel::moveSectionAndReplace(const ObjectPtr& section, const ObjectPtr& after,
                                                bool showProgress, DoneHandler handler) {
    transferSection(Transfer::MoveReplace, section, true, after, showProgress, flagOnly(std::move(handler)));
}

void MWSectionGroupModel::copySectionAndReplace(const ObjectPtr& section, const ObjectPtr& after,
                                                bool showProgress, DoneHandler handler) {
    transferSection(Transfer::CopyReplace, section, true, after, showProgress, flagOnly(std::move(handler)));
}

void MWSectionGroupModel::moveSectionGroup(const ObjectPtr& group, DoneHandler handler) {
    transferGroup(Transfer::Move, group, false, groupFlagOnly(std::move(handler)));
}

void MWSectionGroupModel::copySectionGroup(const ObjectPtr& group, GroupHandler handler) {
    // This form never hands the copy on.
    transferGroup(Transfer::Copy, group, true, [handler](bool done, const GroupPtr&) {
        if (handler) handler(done, nullptr);
    });
}

void MWSectionGroupModel::moveAndKeepBoth(const ObjectPtr& group, bool showProgress, GroupHandler handler) {
    transferGroup(Transfer::MoveKeepBoth, group, showProgress, std::move(handler));
}

void MWSectionGroupModel::copyAndKeepBoth(const ObjectPtr& group, bool showProgress, GroupHandler handler) {
    transferGroup(Transfer::CopyKeepBoth, group, showProgress, std::move(handler));
}

void MWSectionGroupModel::moveAndReplace(const ObjectPtr& group, bool showProgress, DoneHandler handler) {
    transferGroup(Transfer::MoveReplace, group, showProgress, groupFlagOnly(std::move(handler)));
}

void MWSectionGroupModel::copyAndReplace(const ObjectPtr& group, bool showProgress, DoneHandler handler) {
    transferGroup(Transfer::CopyReplace, group, showProgress, groupFlagOnly(std::move(handler)));
}

bool MWSectionGroupModel::canCopyOrMoveIntoSelf(const ObjectPtr& group) {
    return operations().canCopyOrMoveIntoSelf(*object_, asGroup(group));
}

// ---------------------------------------------------------------- cache rebuild

SectionGroupModelBase::SectionPtr MWSectionGroupModel::initSectionWithPath(const std::string& path) {
    return sectionOf(MWSection::newWithParentAndPath(object_, path));
}

SectionGroupModelBase::GroupPtr MWSectionGroupModel::initSectionGroupWithPath(const std::string& path) {
    return of(MWSectionGroup::newWithParentAndPath(object_, path));
}

void MWSectionGroupModel::addSectionUnsafe(const ObjectPtr& section) {
    if (auto own = asSection(section)) object_->_sections_add_unsafe(own);
}

void MWSectionGroupModel::addSectionGroupUnsafe(const ObjectPtr& group) {
    if (auto own = asGroup(group)) object_->_sectionGroups_add_unsafe(own);
}

void MWSectionGroupModel::sortChildren() {
    object_->_sort_children();
}
