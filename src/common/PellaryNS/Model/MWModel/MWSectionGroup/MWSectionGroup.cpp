#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelURL.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;

namespace fs = std::filesystem;

namespace {

std::string lastComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string withoutExtension(const std::string& name) {
    return fs::path(name).stem().string();
}

std::string join(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

// The path lies below the folder, on a whole path component.
bool isBelow(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// The dictionary of a "FileList.xml" property list (file name -> GUID
// text); none when the file is missing, unreadable or holds no dictionary.
std::optional<std::vector<std::pair<std::string, std::string>>> readFileList(const std::string& folder) {
    const std::string path = join(folder, "FileList.xml");
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return std::nullopt;
    pugi::xml_node top = doc.child("plist").first_child();
    if (!top || std::string(top.name()) != "dict") {
        if (top && std::string(top.name()) == "array")
            MWModelLog(1, "FileList.xml holds a list instead of a dictionary, ignored: " + path);
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (pugi::xml_node key = top.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        entries.emplace_back(key.text().as_string(), value ? value.text().as_string() : "");
    }
    return entries;
}

}  // namespace

MWSectionGroup::MWSectionGroup(const std::shared_ptr<MWModelObjectBase>& parent) : MWTocItem(parent) {}

std::shared_ptr<MWSectionGroup> MWSectionGroup::newWithParentAndPath(
    const std::shared_ptr<MWModelObjectBase>& parent, const std::string& path) {
    auto group = std::make_shared<MWSectionGroup>(parent);
    group->initGroupWithPath(path);
    return group;
}

void MWSectionGroup::initGroupWithPath(const std::string& path) {
    setPath(path);
    setName(lastComponent(path));
}

DataModel* MWSectionGroup::dataModel() {
    auto store = modelRoot();
    return store ? store->dataModel() : nullptr;
}

// ---------------------------------------------------------------- children

std::vector<std::shared_ptr<MWSection>> MWSectionGroup::sections() const {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    return sections_;
}

std::vector<std::shared_ptr<MWSectionGroup>> MWSectionGroup::sectionGroups() const {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    return groups_;
}

void MWSectionGroup::_sections_add(const std::shared_ptr<MWSection>& section, bool raiseEvent) {
    section->checkAndFixGuid();
    std::shared_ptr<MWSection> replaced;
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        auto same = std::find_if(sections_.begin(), sections_.end(),
                                 [&](const auto& s) { return s != section && s->path() == section->path(); });
        if (same != sections_.end()) {
            replaced = *same;
            *same = section;
        } else if (std::find(sections_.begin(), sections_.end(), section) == sections_.end()) {
            sections_.push_back(section);
        }
    }
    auto* model = dataModel();
    if (replaced) {
        replaced->setDeleted();
        if (model) model->raiseSectionRemoved(replaced);
    }
    if (auto cache = cacheManager()) cache->cacheSectionWithChildren(section);
    if (raiseEvent && model) model->raiseSectionAdded(section);
}

void MWSectionGroup::_sections_insert(const std::shared_ptr<MWSection>& section, size_t index) {
    section->checkAndFixGuid();
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sections_.size())),
                         section);
    }
    if (auto cache = cacheManager()) cache->cacheSectionWithChildren(section);
    if (auto* model = dataModel()) model->raiseSectionAdded(section);
}

void MWSectionGroup::_sections_remove(const std::shared_ptr<MWSection>& section) {
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        sections_.erase(std::remove(sections_.begin(), sections_.end(), section), sections_.end());
    }
    if (auto* model = dataModel()) model->raiseSectionRemoved(section);
}

void MWSectionGroup::_sections_set(std::vector<std::shared_ptr<MWSection>> sections) {
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        sections_ = std::move(sections);
    }
    if (auto* model = dataModel()) model->raiseSectionGroupChanged(shared_from_this());
}

void MWSectionGroup::_sections_add_unsafe(const std::shared_ptr<MWSection>& section) {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    sections_.push_back(section);
}

void MWSectionGroup::_sectionGroups_add_unsafe(const std::shared_ptr<MWSectionGroup>& group) {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    groups_.push_back(group);
}

void MWSectionGroup::_stubSections_add(const std::shared_ptr<MWSection>& section) {
    stubs_.push_back(section);
}

void MWSectionGroup::_stubSections_remove(const std::shared_ptr<MWSection>& section) {
    stubs_.erase(std::remove(stubs_.begin(), stubs_.end(), section), stubs_.end());
}

void MWSectionGroup::_sectionGroups_add(const std::shared_ptr<MWSectionGroup>& group, bool raiseEvent) {
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        groups_.push_back(group);
    }
    _sort_children();
    if (auto cache = cacheManager()) cache->cacheSectionGroup(group);
    if (raiseEvent) {
        if (auto* model = dataModel()) model->raiseSectionGroupAdded(group);
    }
}

void MWSectionGroup::_sectionGroups_remove(const std::shared_ptr<MWSectionGroup>& group) {
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        groups_.erase(std::remove(groups_.begin(), groups_.end(), group), groups_.end());
    }
    if (auto* model = dataModel()) model->raiseSectionGroupRemoved(group);
}

void MWSectionGroup::_sort_children() {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    // Stable, so sections with equal ids keep the order they were given.
    std::stable_sort(sections_.begin(), sections_.end(), [](const auto& a, const auto& b) {
        return a->notebookElementOrderingId() < b->notebookElementOrderingId();
    });
    std::stable_sort(groups_.begin(), groups_.end(), [](const auto& a, const auto& b) {
        return MWLocalizedStandardCompare(a->name(), b->name()) < 0;
    });
}

void MWSectionGroup::onChildsLoadingCompleted() {
    if (auto* model = dataModel()) model->raiseSectionGroupChanged(shared_from_this());
}

// ---------------------------------------------------------------- lookups

std::shared_ptr<MWSectionGroup> MWSectionGroup::findSectionGroupByShortName(const std::string& name) const {
    return findInCollectionByShortName(sectionGroups(), name);
}

std::shared_ptr<MWSection> MWSectionGroup::findSectionByShortName(const std::string& name) const {
    const auto list = sections();
    if (auto found = findInCollectionByShortName(list, name)) return found;
    return findInCollectionByShortName(list, withoutExtension(name));
}

std::shared_ptr<MWSectionGroup> MWSectionGroup::findSectionGroupByPath(const std::string& path) const {
    for (const auto& child : sectionGroups()) {
        if (child->path() == path) return child;
        if (isBelow(path, child->path())) return child->findSectionGroupByPath(path);
    }
    return nullptr;
}

std::shared_ptr<MWSection> MWSectionGroup::findSectionByPath(const std::string& path) const {
    for (const auto& section : sections())
        if (section->path() == path) return section;
    for (const auto& child : sectionGroups())
        if (isBelow(path, child->path())) return child->findSectionByPath(path);
    return nullptr;
}

std::shared_ptr<MWSection> MWSectionGroup::firstSection() const {
    const auto list = sections();
    return list.empty() ? nullptr : list.front();
}

std::shared_ptr<MWSection> MWSectionGroup::lastSection() const {
    const auto list = sections();
    return list.empty() ? nullptr : list.back();
}

std::shared_ptr<MWSection> MWSectionGroup::sectionBefore(const std::shared_ptr<MWSection>& section) const {
    const auto list = sections();
    auto it = std::find(list.begin(), list.end(), section);
    return (it == list.end() || it == list.begin()) ? nullptr : *(it - 1);
}

std::shared_ptr<MWSection> MWSectionGroup::sectionAfter(const std::shared_ptr<MWSection>& section) const {
    const auto list = sections();
    auto it = std::find(list.begin(), list.end(), section);
    return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
}

std::string MWSectionGroup::getPathInNotebook() const {
    if (isNotebook()) return {};
    auto parentGroup = std::dynamic_pointer_cast<MWSectionGroup>(parent());
    const std::string above = parentGroup ? parentGroup->getPathInNotebook() : std::string();
    return above.empty() ? name() : above + "/" + name();
}

std::shared_ptr<MWSection> MWSectionGroup::getSectionByOrderingId(uint32_t id) const {
    for (const auto& section : sections())
        if (section->notebookElementOrderingId() == id) return section;
    return nullptr;
}

std::vector<std::shared_ptr<MWSection>> MWSectionGroup::allSections() const {
    std::vector<std::shared_ptr<MWSection>> all;
    for (const auto& child : sectionGroups()) {
        auto below = child->allSections();
        all.insert(all.end(), below.begin(), below.end());
    }
    auto own = sections();
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

std::vector<std::shared_ptr<MWSectionGroup>> MWSectionGroup::allSectionGroups() const {
    std::vector<std::shared_ptr<MWSectionGroup>> all;
    const auto children = sectionGroups();
    for (const auto& child : children) {
        auto below = child->allSectionGroups();
        all.insert(all.end(), below.begin(), below.end());
    }
    all.insert(all.end(), children.begin(), children.end());
    return all;
}

bool MWSectionGroup::isEmpty() const {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    return sections_.empty() && groups_.empty();
}

// ---------------------------------------------------------------- attaching

void MWSectionGroup::_addSectionBasedOnTocAtPath(const std::string& path, uint32_t position,
                                                 const KRUUID& fileGuid) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        MWModelLog(2, "_addSectionBasedOnTocAtPath skipping section because no file found [" + path + "]");
        return;
    }
    auto section = findStubWithPath(path);
    const bool stub = section != nullptr;
    if (!section) section = MWSection::newWithParentAndPath(shared_from_this(), path);
    section->quickReadGuid();
    if (!fileGuid.sameGuid(section->fileIdentityGuid())) {
        MWModelLog(2, "_addSectionBasedOnTocAtPath skipping section [" + section->name() +
                          "] for this tocitem, because guid doesn't match [" + fileGuid.osgstring() +
                          "] vs [" + section->fileIdentityGuid().osgstring() + "]");
        return;
    }
    MWModelLog(2, "_addSectionBasedOnTocAtPath adding section [" + section->name() + "]");
    section->setHasFile(true);
    section->readCPP();
    section->setPath(path);
    section->setName(withoutExtension(lastComponent(path)));
    section->setNotebookElementOrderingId(position);
    if (stub) {
        if (auto cache = cacheManager()) cache->cacheSectionWithChildren(section);
    } else {
        _sections_add(section);
    }
    section->onChildsLoadingCompleted();
}

void MWSectionGroup::addSectionAtPath(const std::string& path) {
    MWModelLog(2, "addSectionAtPath at path [" + path + "]");
    auto section = findStubWithPath(path);
    const bool stub = section != nullptr;
    if (!section) section = MWSection::newWithParentAndPath(shared_from_this(), path);
    section->setHasFile(true);
    section->readCPP();
    section->updateCRC();
    section->setPath(path);
    section->setName(withoutExtension(lastComponent(path)));
    if (stub) {
        if (auto cache = cacheManager()) cache->cacheSectionWithChildren(section);
    } else {
        _sections_add(section);
    }
    section->onChildsLoadingCompleted();
    _rebuildChildOrderUsingTocAndWrite();
    if (auto* model = dataModel()) model->raiseSectionAddingComplete(section);
}

void MWSectionGroup::addSectionAtPath(const std::string& path, const std::optional<std::string>& afterPath) {
    MWModelLog(2, "addSectionAtPath at path [" + path + "] afterSectionAtPath [" +
                      afterPath.value_or("(null)") + "]");
    auto section = findStubWithPath(path);
    const bool stub = section != nullptr;
    std::optional<size_t> afterIndex;
    bool afterElsewhere = false;
    if (!section) {
        section = MWSection::newWithParentAndPath(shared_from_this(), path);
        if (afterPath) {
            if (auto after = findSectionByPath(*afterPath)) {
                const auto own = sections();
                auto it = std::find(own.begin(), own.end(), after);
                if (it != own.end())
                    afterIndex = static_cast<size_t>(it - own.begin());
                else
                    afterElsewhere = true;
            }
        }
    }
    section->setHasFile(true);
    section->readCPP();
    section->updateCRC();
    section->setPath(path);
    section->setName(withoutExtension(lastComponent(path)));
    if (stub) {
        if (auto cache = cacheManager()) cache->cacheSectionWithChildren(section);
    } else if (afterIndex) {
        _sections_insert(section, *afterIndex + 1);
    } else if (afterElsewhere || sections().empty()) {
        _sections_add(section);
    } else {
        _sections_insert(section, 0);
    }
    section->onChildsLoadingCompleted();
    write();
}

// ---------------------------------------------------------------- names

void MWSectionGroup::updateChildrenPathsCascade() {
    const std::string folder = path();
    for (const auto& section : sections()) section->setPath(join(folder, section->fileName()));
    for (const auto& child : sectionGroups()) {
        child->setPath(join(folder, child->name()));
        child->updateChildrenPathsCascade();
    }
}

std::string MWSectionGroup::getUniqueSectionName(const std::string& name) const {
    return _getUniqueTocItemName(name, sections());
}

std::string MWSectionGroup::getUniqueSectionGroupName(const std::string& name) const {
    return _getUniqueTocItemName(name, sectionGroups());
}

KRUUID MWSectionGroup::_guidFromXMLFor(const std::string& fileName) const {
    if (auto entries = readFileList(path())) {
        for (const auto& [key, value] : *entries)
            if (normalizeByDefault(key) == normalizeByDefault(fileName)) return KRUUID::newWithString(value);
    }
    return KRUUID::Empty();
}

bool MWSectionGroup::_checkXMLExistance(const std::string& fileName) const {
    if (auto entries = readFileList(path())) {
        for (const auto& entry : *entries)
            if (normalizeByDefault(entry.first) == normalizeByDefault(fileName)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- table-of-contents tree

void MWSectionGroup::_copyDataToContainerRoot(Root& root) const {
    root.SetFileIdentityGuid(fileIdentityGuid().copyXX());
    root.SetNotebookColor(KRColor());
    root.SetEnableHistory(enableHistory());
}

bool MWSectionGroup::_equalToTocContainerRoot(Root& root) const {
    return KRUUID(root.GetFileIdentityGuid()).sameGuid(fileIdentityGuid()) &&
           root.GetNotebookColor() == KRColor() && root.GetEnableHistory() == enableHistory();
}

bool MWSectionGroup::_addOrUpdateTocModelItem(MWTocItem& item, Root& root,
                                              Korvanth::MSONESTORE::RevisionManifestNew& changes) {
    const KRUUID guid = item.fileIdentityGuid();
    const std::wstring fileName = copyXX(item.fileName());
    Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated* found = nullptr;
    if (auto* entries = root.GetChildElements()) {
        for (auto* entry : *entries)
            if (!guid.isZero() && KRUUID(entry->GetFileIdentityGuid()).sameGuid(guid)) {
                found = entry;
                break;
            }
        // A child without an identity is matched by its file name, so it
        // does not gain a further entry at every pass.
        if (!found && guid.isZero())
            for (auto* entry : *entries)
                if (entry->GetFolderChildFilename() == fileName) {
                    found = entry;
                    break;
                }
    }
    if (found) {
        item.setOidInParentOneStore(KRUUIDex(found->GetOid()));
        if (item.updateExistingTocContainer(*found)) changes.AddObject(found->GetObjectSpaceObject());
        return false;
    }
    auto* toc = dynamic_cast<Korvanth::MSONE::JcidPersistablePropertyContainerForTOC*>(&root);
    if (!toc) throw std::runtime_error("The table of contents cannot make entries");
    auto* entry = toc->CreateSection();
    item.setOidInParentOneStore(KRUUIDex(entry->GetOid()));
    item.updateExistingTocContainer(*entry);
    changes.AddObject(entry->GetObjectSpaceObject());
    return true;
}

std::string MWSectionGroup::link() const {
    // The tree hands out the notebook only from a non-const item; making the
    // link changes nothing.
    const auto url = MWModelURL::createURLWithSectionGroup(const_cast<MWSectionGroup&>(*this));
    return url ? url->stringRepresentation() : std::string();
}
