#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::DependencyOverride;
using MSONESTORE::ObjectSpaceObject;
using MSONESTORE::RevisionManifest;
using MSONESTORE::RootReference;
using MSONESTORE::StreamOS;

namespace {

const char* kLogProject = "di_vav_uvu";

std::string hexLower(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

template <class T>
FormatObject* make() {
    return new T();
}

// The classes CreateFormatObject makes, in the order it compares them.
struct Maker {
    const std::type_info* type;
    FormatObject* (*make)();
};

const std::vector<Maker>& makers() {
    static const std::vector<Maker> table = {
        {&typeid(JcidConflictPageMetaData), &make<JcidConflictPageMetaData>},
        {&typeid(JcidEmbeddedFileContainer), &make<JcidEmbeddedFileContainer>},
        {&typeid(JcidEmbeddedFileNode), &make<JcidEmbeddedFileNode>},
        {&typeid(JcidImageNode), &make<JcidImageNode>},
        {&typeid(JcidInkContainer), &make<JcidInkContainer>},
        {&typeid(JcidInkNode), &make<JcidInkNode>},
        {&typeid(JcidInkStroke), &make<JcidInkStroke>},
        {&typeid(JcidInkStrokeProperties), &make<JcidInkStrokeProperties>},
        {&typeid(JcidNoteTagSharedDefinitionContainer), &make<JcidNoteTagSharedDefinitionContainer>},
        {&typeid(JcidNumberListNode), &make<JcidNumberListNode>},
        {&typeid(JcidOutlineElementNode), &make<JcidOutlineElementNode>},
        {&typeid(JcidOutlineGroup), &make<JcidOutlineGroup>},
        {&typeid(JcidOutlineNode), &make<JcidOutlineNode>},
        {&typeid(JcidPageManifestNode), &make<JcidPageManifestNode>},
        {&typeid(JcidPageMetaData), &make<JcidPageMetaData>},
        {&typeid(JcidPageNode), &make<JcidPageNode>},
        {&typeid(JcidPageSeriesNode), &make<JcidPageSeriesNode>},
        {&typeid(JcidParagraphStyleObject), &make<JcidParagraphStyleObject>},
        {&typeid(JcidPersistablePropertyContainerForTOC), nullptr},  // made with the factory
        {&typeid(JcidPersistablePropertyContainerForTOCSection),
         &make<JcidPersistablePropertyContainerForTOCSection>},
        {&typeid(JcidPictureContainer13), &make<JcidPictureContainer13>},
        {&typeid(JcidPictureContainer14), &make<JcidPictureContainer14>},
        {&typeid(JcidReadOnlyPersistablePropertyContainerForAuthor),
         &make<JcidReadOnlyPersistablePropertyContainerForAuthor>},
        {&typeid(JcidRevisionMetaData), &make<JcidRevisionMetaData>},
        {&typeid(JcidRichTextOENode), &make<JcidRichTextOENode>},
        {&typeid(JcidSectionMetaData), &make<JcidSectionMetaData>},
        {&typeid(JcidSectionNode), &make<JcidSectionNode>},
        {&typeid(JcidTableCellNode), &make<JcidTableCellNode>},
        {&typeid(JcidTableNode), &make<JcidTableNode>},
        {&typeid(JcidTableRowNode), &make<JcidTableRowNode>},
        {&typeid(JcidTitleNode), &make<JcidTitleNode>},
        {&typeid(JcidVersionHistoryContent), &make<JcidVersionHistoryContent>},
        {&typeid(JcidVersionHistoryMetaData), &make<JcidVersionHistoryMetaData>},
        {&typeid(JcidVersionProxy), &make<JcidVersionProxy>},
        {&typeid(GenericFormatObject), &make<GenericFormatObject>},
    };
    return table;
}

}  // namespace

// --- construction and loading ----------------------------------------------

FormatObjectFactory::FormatObjectFactory() = default;

FormatObjectFactory::FormatObjectFactory(const UUIDex& osid, std::shared_ptr<RevisionManifest> manifest,
                                         const std::vector<RootReference>& roots)
    : objectSpaceId(osid), rootReferences(roots) {
    if (manifest) revisionId = manifest->GetRid();
    // A damaged chain could lead back to itself; each revision counts once.
    std::set<const RevisionManifest*> seen;
    for (auto revision = manifest; revision && seen.insert(revision.get()).second;
         revision = revision->GetRevDependent()) {
        revisionIds.push_back(revision->GetRid());
    }
}

FormatObjectFactory::~FormatObjectFactory() = default;

std::shared_ptr<FormatObjectFactory> FormatObjectFactory::self() {
    return weak_from_this().lock();
}

void FormatObjectFactory::CopyProperties(ObjectSpaceObjectPtr declaration, ObjectSpaceObjectPtr object) {
    if (!declaration || !object) return;
    furtherDeclarations[object->GetOID()].push_back(std::move(declaration));
}

const std::vector<ObjectSpaceObjectPtr>* FormatObjectFactory::FurtherDeclarations(const UUIDex& id) const {
    auto it = furtherDeclarations.find(id);
    return it == furtherDeclarations.end() ? nullptr : &it->second;
}

void FormatObjectFactory::AddObjectGroup(const std::vector<ObjectSpaceObjectPtr>& group) {
    std::vector<UUIDex> typedNow;
    for (const auto& object : group) {
        if (!object) continue;
        const UUIDex& id = object->GetOID();
        bool matched = false;
        if (auto known = objects.find(id); known != objects.end()) {
            CopyProperties(object, known->second);
            matched = true;
        }
        if (auto waiting = untypedObjects.find(id); waiting != untypedObjects.end()) {
            if (!object->GetJCID().Empty()) {
                // The newest declaration keeps its properties and takes the
                // type of an older one.
                waiting->second->SetJCID(object->GetJCID());
                objects.emplace(id, waiting->second);
                typedNow.push_back(id);
            }
            CopyProperties(object, waiting->second);
            matched = true;
        }
        if (!matched) {
            if (!object->GetJCID().Empty()) {
                objects.emplace(id, object);
            } else {
                untypedObjects.emplace(id, object);
            }
        }
    }
    for (const auto& id : typedNow) untypedObjects.erase(id);
}

void FormatObjectFactory::AddDependencyOverride(const DependencyOverride& override) {
    dependencyOverrides.push_back(override);
}

void FormatObjectFactory::ApplyDependencyOverrides() {
    // Newest overrides were added first; applying from the back lets them win.
    for (auto it = dependencyOverrides.rbegin(); it != dependencyOverrides.rend(); ++it) {
        auto object = objects.find(it->oid);
        if (object != objects.end()) object->second->SetRefCount(it->refCount);
    }
}

void FormatObjectFactory::AddExistingFormatObjects(const std::set<FormatObject*>* existing) {
    if (!existing) return;
    for (FormatObject* object : *existing) {
        if (object) existingFormatObjects.emplace(object->GetOid(), object);
    }
}

// --- resolving -----------------------------------------------------------------

FormatObject* FormatObjectFactory::resolve(FormatObject* parent, const UUIDex& id, const TypeInfo& type,
                                           TypeDetectorDelegate detect) {
    if (id.IsNULL()) return nullptr;
    FormatObject* found = nullptr;
    if (auto existing = existingFormatObjects.find(id); existing != existingFormatObjects.end()) {
        found = existing->second;
        formatObjects.emplace(id, found);
        existingFormatObjects.erase(existing);
    } else if (auto cached = formatObjects.find(id); cached != formatObjects.end()) {
        found = cached->second;
    } else if (auto stored = objects.find(id); stored != objects.end()) {
        found = InstantiateFormatObject(stored->second, type, detect);
    }
    if (found && parent) found->SetParent(parent);
    return found;
}

FormatObject* FormatObjectFactory::GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo& type) {
    return resolve(parent, id, type, nullptr);
}

FormatObject* FormatObjectFactory::GetFormatObject(FormatObject* parent, UUIDex id,
                                                   TypeDetectorDelegate detect) {
    return resolve(parent, id, typeid(void), detect);
}

FormatObject* FormatObjectFactory::GetFormatObject(FormatObject* parent,
                                                   std::function<bool(ObjectSpaceObjectPtr)> test,
                                                   std::function<bool(FormatObject&)> testBuilt) {
    FormatObject* found = nullptr;
    for (const auto* map : {&existingFormatObjects, &formatObjects}) {
        for (const auto& [id, object] : *map) {
            if (testBuilt(*object)) {
                found = object;
                break;
            }
        }
        if (found) break;
    }
    if (!found) {
        for (const auto& [id, object] : objects) {
            if (test(object)) {
                found = InstantiateFormatObject(object, typeid(void), nullptr);
                break;
            }
        }
    }
    if (found && parent) found->SetParent(parent);
    return found;
}

FormatObject* FormatObjectFactory::InstantiateFormatObject(ObjectSpaceObjectPtr object) {
    return InstantiateFormatObject(std::move(object), typeid(GenericFormatObject), nullptr);
}

FormatObject* FormatObjectFactory::InstantiateFormatObject(ObjectSpaceObjectPtr object, const TypeInfo& type,
                                                           TypeDetectorDelegate detect) {
    if (!object) return nullptr;
    if (object->GetJCID().Empty()) {
        KLOG(kLogProject, 1) << "Met NULL JCID, ObjectSpaceObject, why?" << EndL;
        object->SetJCID(MSONESTORE::JCID());
    }
    FormatObject* created = FormatObjectFactoryMethod(object, type, detect);
    if (!created) return nullptr;
    try {
        format_object_read(created, object);
    } catch (...) {
        delete created;
        throw;
    }
    const UUIDex id = object->GetOID();
    objects.erase(id);
    auto [it, inserted] = formatObjects.emplace(created->GetOid(), created);
    if (!inserted && it->second != created) {
        // Cannot happen for an identifier taken from `objects`; never lose
        // the object that is already cached.
        delete created;
        return it->second;
    }
    return created;
}

FormatObject* FormatObjectFactory::FormatObjectFactoryMethod(ObjectSpaceObjectPtr object,
                                                             const TypeInfo& type,
                                                             TypeDetectorDelegate detect) {
    if (!object) return nullptr;
    const unsigned value = object->GetJCID().Empty() ? 0u : object->GetJCID().GetValue();
    switch (value & 0xFFFF) {
        case 0x0001:
            if (value == 0x00120001) {
                if (type == typeid(JcidParagraphStyleObject)) return new JcidParagraphStyleObject();
                if (type == typeid(JcidNoteTagSharedDefinitionContainer)) {
                    return new JcidNoteTagSharedDefinitionContainer();
                }
                return new JcidReadOnlyPersistablePropertyContainerForAuthor();
            }
            if (value == 0x00020001) {
                if (type == typeid(void)) return new JcidPersistablePropertyContainerForTOC(self());
                return CreateFormatObject(type);
            }
            return nullptr;
        case 0x0007:
            return new JcidSectionNode();
        case 0x0008:
            return new JcidPageSeriesNode();
        case 0x000B:
            return new JcidPageNode();
        case 0x000C:
            return new JcidOutlineNode();
        case 0x000D:
            return new JcidOutlineElementNode();
        case 0x000E:
            return new JcidRichTextOENode();
        case 0x0011:
            return new JcidImageNode();
        case 0x0012:
            return new JcidNumberListNode();
        case 0x0014:
            return new JcidInkNode();
        case 0x0016:
        case 0x4016:
        case 0x8016:
        case 0xC016:
            return new JcidPictureContainer13();
        case 0x0019:
            return new JcidOutlineGroup();
        case 0x0022:
            return new JcidTableNode();
        case 0x0023:
            return new JcidTableRowNode();
        case 0x0024:
            return new JcidTableCellNode();
        case 0x002C:
            return new JcidTitleNode();
        case 0x0030:
            return new JcidPageMetaData();
        case 0x0031:
            return new JcidSectionMetaData();
        case 0x0035:
            return new JcidEmbeddedFileNode();
        case 0x0036:
            return new JcidEmbeddedFileContainer();
        case 0x0037:
            return new JcidPageManifestNode();
        case 0x0038:
            return new JcidConflictPageMetaData();
        case 0x0039:
        case 0x003A:
            return new JcidPictureContainer14();
        case 0x003B:
            return new JcidInkContainer();
        case 0x003C:
            return new JcidVersionHistoryContent();
        case 0x003D:
            return new JcidVersionProxy();
        case 0x0043:
            return new JcidNoteTagSharedDefinitionContainer();
        case 0x0044:
            return new JcidRevisionMetaData();
        case 0x0046:
            return new JcidVersionHistoryMetaData();
        case 0x0047:
            return new JcidInkStroke();
        case 0x0048:
            return new JcidInkStrokeProperties();
        case 0x004D:
            return new JcidParagraphStyleObject();
        default:
            break;
    }
    const TypeInfo& inferred = detect ? detect(*object) : type;
    KLOG(kLogProject, 1) << "Unknown JCID: " << hexLower(value) << " Inferred Type: " << type.name() << EndL;
    return CreateFormatObject(inferred);
}

FormatObject* FormatObjectFactory::CreateFormatObject(const TypeInfo& type) {
    if (type == typeid(JcidPersistablePropertyContainerForTOC)) {
        return new JcidPersistablePropertyContainerForTOC(self());
    }
    for (const auto& maker : makers()) {
        if (maker.make && *maker.type == type) return maker.make();
    }
    KLOG(kLogProject, 1) << "Unknown type" << EndL;
    return nullptr;
}

std::shared_ptr<IObjectSpace> FormatObjectFactory::CreateObjectSpace(const TypeInfo& type, StreamOS* stream) {
    if (type == typeid(TocObjectSpace))
        return std::make_shared<TocObjectSpace>(objectSpaceId, self(), stream);
    if (type == typeid(SectionObjectSpace)) {
        return std::make_shared<SectionObjectSpace>(objectSpaceId, self(), stream);
    }
    if (type == typeid(PageObjectSpace))
        return std::make_shared<PageObjectSpace>(objectSpaceId, self(), stream);
    KLOG(kLogProject, 1) << "Unknown type" << EndL;
    return {};
}

FormatObject* FormatObjectFactory::GetRootObject(RootRole role, const TypeInfo& type) {
    for (const auto& reference : rootReferences) {
        if (reference.role != static_cast<int>(role)) continue;
        if (FormatObject* root = GetFormatObject(nullptr, reference.oid, type)) return root;
        break;
    }
    KLOG(kLogProject, 1) << "Could not find root object. This is not an error during internal copy-paste"
                         << EndL;
    return nullptr;
}

void FormatObjectFactory::ForceInstantiateFormatObjects() {
    std::vector<UUIDex> ids;
    for (const auto& [id, object] : objects) ids.push_back(id);
    for (const auto& id : ids) GetFormatObject(nullptr, id, typeid(void));
}

// --- extraction ------------------------------------------------------------

FormatObject* FormatObjectFactory::GetHierarchy(RootRole role, const TypeInfo& type) {
    FormatObject* root = GetRootObject(role, type);
    if (root) root->BuildHierarchyRecursive(this);
    return root;
}

JcidPersistablePropertyContainerForTOC* FormatObjectFactory::ExtractTOCContentRoot() {
    return dynamic_cast<JcidPersistablePropertyContainerForTOC*>(
        GetHierarchy(RootRole::Content, typeid(JcidPersistablePropertyContainerForTOC)));
}

JcidSectionMetaData* FormatObjectFactory::extractSectionMeta(StreamOS*) {
    return dynamic_cast<JcidSectionMetaData*>(GetHierarchy(RootRole::MetaData, typeid(JcidSectionMetaData)));
}

JcidPageMetaData* FormatObjectFactory::ExtractPageMetaRoot(StreamOS&) {
    return dynamic_cast<JcidPageMetaData*>(GetHierarchy(RootRole::MetaData, typeid(JcidPageMetaData)));
}

JcidRevisionMetaData* FormatObjectFactory::ExtractRevisionMeta(StreamOS&) {
    return dynamic_cast<JcidRevisionMetaData*>(
        GetHierarchy(RootRole::VersionMetaData, typeid(JcidRevisionMetaData)));
}

template <class Space>
std::shared_ptr<Space> FormatObjectFactory::createSpace(StreamOS& stream) {
    auto space = std::dynamic_pointer_cast<Space>(CreateObjectSpace(typeid(Space), &stream));
    if (!space) return space;
    for (const auto& [id, object] : objects) space->RegisterId(id);
    for (const auto& [id, object] : formatObjects) space->RegisterId(id);
    return space;
}

// A space that fails while its tree is built is dropped, and its roots with
// it: the cache must not keep them.
#define KORVANTH_FORGET_ROOTS_ON_FAILURE(space, body) \
    try {                                             \
        body                                          \
    } catch (...) {                                   \
        forgetRoots(*space);                          \
        throw;                                        \
    }

std::shared_ptr<TocObjectSpace> FormatObjectFactory::ExtractTocObjectSpace(StreamOS& stream) {
    auto space = createSpace<TocObjectSpace>(stream);
    if (!space) return space;
    KORVANTH_FORGET_ROOTS_ON_FAILURE(space, {
        if (space->PropertyContainerForTOC()) space->PropertyContainerForTOC()->BuildHierarchyRecursive(this);
    })
    return space;
}

std::shared_ptr<SectionObjectSpace> FormatObjectFactory::ExtractSectionObjectSpace(StreamOS& stream) {
    auto space = createSpace<SectionObjectSpace>(stream);
    if (!space) return space;
    KORVANTH_FORGET_ROOTS_ON_FAILURE(space, {
        if (space->SectionMetaData()) space->SectionMetaData()->BuildHierarchyRecursive(this);
        if (space->SectionNode()) space->SectionNode()->BuildHierarchyRecursive(this);
    })
    return space;
}

std::shared_ptr<PageObjectSpace> FormatObjectFactory::InitPageObjectSpace(StreamOS& stream) {
    auto space =
        std::dynamic_pointer_cast<PageObjectSpace>(CreateObjectSpace(typeid(PageObjectSpace), &stream));
    if (!space) return space;
    space->setLatestRevisionID(revisionId);
    space->setRevisions(revisionIds);
    for (const auto& [id, object] : objects) space->RegisterId(id);
    for (const auto& [id, object] : formatObjects) space->RegisterId(id);
    return space;
}

std::shared_ptr<PageObjectSpace> FormatObjectFactory::ExtractPageObjectSpace(StreamOS& stream) {
    auto space = InitPageObjectSpace(stream);
    if (!space) return space;
    if (!space->PageManifestNode()) {
        // The roots the space holds die with it; the cache must not keep
        // pointers to them.
        forgetRoots(*space);
        return {};
    }
    KORVANTH_FORGET_ROOTS_ON_FAILURE(space, {
        space->PageManifestNode()->BuildHierarchyRecursive(this);
        if (space->PageMetaData()) space->PageMetaData()->BuildHierarchyRecursive(this);
        if (space->RevisionMetaData()) space->RevisionMetaData()->BuildHierarchyRecursive(this);
    })
    return space;
}

#undef KORVANTH_FORGET_ROOTS_ON_FAILURE

void FormatObjectFactory::ExtractUnknownObjects(ObjectSpace* space) {
    const ObjectSpaceObjectMap leftovers = objects;
    for (const auto& [id, object] : leftovers) {
        FormatObject* created = InstantiateFormatObject(object);
        if (created && space) space->RegisterUnknownFormatObject(created);
    }
}

void FormatObjectFactory::ForgetFormatObject(FormatObject* object) {
    if (!object) return;
    auto it = formatObjects.find(object->GetOid());
    if (it != formatObjects.end() && it->second == object) formatObjects.erase(it);
}

void FormatObjectFactory::forgetRoots(ObjectSpace& space) {
    for (auto root : {space.ContentRoot(), space.MetaDataRoot(), space.VersionMetaDataRoot()}) {
        ForgetFormatObject(root.get());
    }
}

void FormatObjectFactory::ExtractFormatObjects(std::vector<FormatObject*>& out) {
    out.clear();
    for (const auto& [id, object] : formatObjects) out.push_back(object);
}

// --- checks ------------------------------------------------------------------

bool FormatObjectFactory::IsPageTitleEmpty(const String& title) {
    return title.empty() || (title.length() == 1 && title[0] == 0x0D);
}

bool FormatObjectFactory::CheckObjectExists(const UUIDex& id) const {
    return objects.count(id) || formatObjects.count(id) || existingFormatObjects.count(id);
}

PageCheckResult FormatObjectFactory::CheckPageObjectSpace(ObjectSpace* space) {
    PageCheckResult result;
    CheckRefCount(space, result);
    return result;
}

void FormatObjectFactory::CheckRefCount(ObjectSpace* space, PageCheckResult& result) {
    if (!space) return;
    std::map<UUIDex, std::pair<uint64_t, uint64_t>> counts;
    for (auto root : {space->ContentRoot(), space->MetaDataRoot(), space->VersionMetaDataRoot()}) {
        if (root) CheckRefCountRecursive(root.get(), result, counts);
    }
    for (const auto& [id, count] : counts) {
        if (count.first != count.second) result.AddObjectWithBadRefCount(id, count.second);
    }
}

void FormatObjectFactory::CheckRefCountRecursive(FormatObject* object, PageCheckResult&,
                                                 std::map<UUIDex, std::pair<uint64_t, uint64_t>>& counts) {
    if (!object) return;
    // Every object is expanded once, so each reference counts once however
    // many paths lead to the object that makes it, and a cycle ends.
    for (FormatObject* node : tree_pre_order(*object)) {
        std::list<FormatObject*> children;
        node->GetAllChildren(children);
        for (FormatObject* child : children) {
            if (!child) continue;
            auto [it, inserted] =
                counts.emplace(child->GetOid(), std::make_pair(uint64_t(child->GetRefCount()), 1));
            if (!inserted) ++it->second.second;
        }
    }
}

void FormatObjectFactory::CheckDepencyOverridesConsistency(PageCheckResult&) {}

// --- map-based factories -----------------------------------------------------

FormatObject* FormatObjectFactory4ObjectsMap::Create(const UUIDex& id, FormatObject* parent) {
    if (auto cached = cache_.find(id); cached != cache_.end()) return cached->second;
    FormatObject* created = format_object_create(objects_.at(id), parent);
    if (created) cache_.emplace(id, created);
    return created;
}

FormatObject* FormatObjectFactory4ObjectsMapUnsafe::Create(const UUIDex& id, FormatObject* parent) {
    if (!cache_.count(id) && !objects_.count(id)) return nullptr;
    return FormatObjectFactory4ObjectsMap::Create(id, parent);
}

FormatObject* FormatObjectFactory4PageObjectsMap::GetRootObject(RootRole role, const TypeInfo&) {
    unsigned short index = 0;
    switch (role) {
        case RootRole::Content:
            index = 0x0037;
            break;
        case RootRole::MetaData:
            index = 0x0030;
            break;
        case RootRole::VersionMetaData:
            index = 0x0044;
            break;
        default:
            return nullptr;
    }
    for (const auto& [id, object] : objects_) {
        if (object && !object->GetJCID().Empty() && object->GetJCID().GetIndex() == index)
            return Create(id, nullptr);
    }
    return nullptr;
}

std::shared_ptr<IFormatObjectFactory> format_object_factory_for_children(FormatObject& object) {
    std::list<FormatObject*> children;
    object.GetAllChildren(children);
    auto map = std::make_shared<std::map<UUIDex, FormatObject*>>();
    for (FormatObject* child : children) {
        if (child) map->emplace(child->GetOid(), child);
    }
    return std::make_shared<FormatObjectFactory4FormatObjectsMap>(map);
}

}  // namespace Korvanth::MSONE
