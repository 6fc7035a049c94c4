#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"

#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/PageTitles.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

namespace Korvanth::MSONE {

using MSONESTORE::DependencyOverride;
using MSONESTORE::ObjectSpaceObject;
using MSONESTORE::RevisionManifest;

namespace {

std::vector<FormatObject*> roots(ObjectSpace& space) {
    std::vector<FormatObject*> out;
    for (auto root : {space.ContentRoot(), space.MetaDataRoot(), space.VersionMetaDataRoot()}) {
        if (root) out.push_back(root.get());
    }
    return out;
}

}  // namespace

// --- commit, gather, accept ------------------------------------------------------

void _commit_changes_for_fo_recursive(FormatObject& root) {
    // Children first, so that a parent gathers over its children's final state.
    for (FormatObject* node : tree_post_order(root)) node->HasChanges();
}

void _commit_changes_for_os(ObjectSpace& space) {
    for (FormatObject* root : roots(space)) _commit_changes_for_fo_recursive(*root);
}

void _gather_changes_for_fo_recursive(RevisionManifest& manifest, FormatObject& root) {
    for (FormatObject* node : tree_post_order(root)) {
        if (node->IsDeleted()) continue;
        if (node->HasChanges()) {
            manifest.AddObject(node->GetObjectSpaceObject());
        } else if (!node->IsNew() && node->IsRefCountChanged()) {
            manifest.AddDependencyOverride(node->ToDependencyOverride());
        }
    }
}

void gather_changes_for_os(RevisionManifest& manifest, ObjectSpace& space) {
    for (FormatObject* root : roots(space)) _gather_changes_for_fo_recursive(manifest, *root);
    for (FormatObject* deleted : space.DeletedObjects()) {
        if (deleted && deleted->IsRefCountChanged())
            manifest.AddDependencyOverride(deleted->ToDependencyOverride());
    }
}

void _accept_changes_for_fo_recursive(FormatObject& root) {
    for (FormatObject* node : tree_pre_order(root)) node->MarkWrited();
}

void accept_changes_for_os(ObjectSpace& space) {
    for (FormatObject* root : roots(space)) _accept_changes_for_fo_recursive(*root);
    // A deleted object's count was written as an override.
    for (FormatObject* deleted : space.DeletedObjects()) {
        if (deleted) deleted->MarkDependencyWrited();
    }
    space.ClearDeletedObjects();
}

void gather_changes(PageObjectSpace& space, std::shared_ptr<RevisionManifest> manifest, bool& titleChanged) {
    if (!space.PageMetaData()) throw std::runtime_error("Misssing Page metadata");
    if (!space.PageManifestNode()) throw std::runtime_error("Misssing Page manifest node");
    if (!space.RevisionMetaData()) throw std::runtime_error("Misssing Revision metadata");
    if (!manifest) throw std::invalid_argument("gather_changes: no revision manifest");

    _commit_changes_for_os(space);
    gather_changes_for_os(*manifest, space);
    if (!manifest->HasObjects() && !manifest->HasDependencyOverrides()) return;

    ObjectSpaceFOF factory(&space);
    bool fromContent = false;
    const String title = page_title_get_actual(factory, fromContent);
    auto metaData = space.PageMetaData();
    titleChanged = title != metaData->GetCachedTitleString();
    if (!titleChanged) return;
    metaData->SetCachedTitleString(title);
    manifest->AddObject(metaData->GetObjectSpaceObject());
    if (JcidPageNode* page = space.PageManifestNode()->GetPageNode()) {
        if (!title.empty()) page->SetCachedTitleStringFromPage(title);
        manifest->AddObject(page->GetObjectSpaceObject());
    }
}

// --- gathering into vectors ------------------------------------------------------

void _format_object_gather_changes(FormatObject* root, std::vector<FormatObject*>& changed,
                                   std::vector<FormatObject*>& countChanged,
                                   std::set<FormatObject*>& visited) {
    if (!root) return;
    for (FormatObject* node : tree_pre_order(*root)) {
        if (!visited.insert(node).second) continue;
        if (node->HasChanges()) {
            changed.push_back(node);
        } else if (!node->IsNew() && node->IsRefCountChanged()) {
            countChanged.push_back(node);
        }
    }
}

void format_object_gather_changes(FormatObject* root, std::vector<FormatObject*>& changed,
                                  std::vector<FormatObject*>& countChanged) {
    std::set<FormatObject*> visited;
    _format_object_gather_changes(root, changed, countChanged, visited);
}

void format_object_gather_changes(FormatObject* root, std::vector<FormatObject*>& changed) {
    std::vector<FormatObject*> countChanged;
    format_object_gather_changes(root, changed, countChanged);
}

// --- reading one object ----------------------------------------------------------

void format_object_read(FormatObject* target, std::shared_ptr<ObjectSpaceObject> object) {
    if (!target || !object) return;
    MSONESTORE::ObjectSpaceObjectFetcher fetcher(*object);
    target->ReadObjectSpaceObject(object);
}

FormatObject* format_object_create(std::shared_ptr<ObjectSpaceObject> object, FormatObject* parent) {
    if (!object) return nullptr;
    FormatObjectFactory factory;
    FormatObject* created = factory.FormatObjectFactoryMethod(object, typeid(GenericFormatObject), nullptr);
    if (!created) return nullptr;
    try {
        format_object_read(created, object);
    } catch (...) {
        delete created;
        throw;
    }
    if (parent) created->SetParent(parent);
    return created;
}

// --- class detection ---------------------------------------------------------------

const std::type_info& ChildNodeOfOutlineTypeDetect(ObjectSpaceObject& object) {
    MSONESTORE::ObjectSpaceObjectFetcher fetcher(object);
    for (const auto& property : object.GetProperties()) {
        if (property.GetValue() == 0x24001C1F) return typeid(JcidOutlineElementNode);
    }
    return typeid(JcidOutlineGroup);
}

const std::type_info& ContentChildNodesOfOutlineElementDetect(ObjectSpaceObject& object) {
    MSONESTORE::ObjectSpaceObjectFetcher fetcher(object);
    for (const auto& property : object.GetProperties()) {
        switch (property.GetValue()) {
            case 0x24001C20:
                return typeid(JcidTableNode);
            case 0x20001C3F:
                return typeid(JcidImageNode);
            case 0x20001D9B:
                return typeid(JcidEmbeddedFileNode);
            case 0x20003415:
                return typeid(JcidInkNode);
            default:
                break;
        }
    }
    return typeid(JcidRichTextOENode);
}

const std::type_info& ChildNodeOfPageTypeDetect(ObjectSpaceObject& object) {
    MSONESTORE::ObjectSpaceObjectFetcher fetcher(object);
    for (const auto& property : object.GetProperties()) {
        switch (property.GetValue()) {
            case 0x20001C3F:
                return typeid(JcidImageNode);
            case 0x20001D9B:
                return typeid(JcidEmbeddedFileNode);
            default:
                break;
        }
    }
    return typeid(JcidOutlineNode);
}

// --- binding from a map ----------------------------------------------------------

void bind_children(FormatObject& node, const MSONESTORE::ObjectsMap& objects) {
    FormatObjectFactory4ObjectsMap factory(objects);
    node.BindChildren(&factory);
}

void bind_children_unsafe(FormatObject& node, const MSONESTORE::ObjectsMap& objects) {
    FormatObjectFactory4ObjectsMapUnsafe factory(objects);
    node.BindChildren(&factory);
}

// --- identifiers -------------------------------------------------------------------

void id_rebuild(FormatObject& node) {
    node.SetOid(node.GetNextID());
    node.MarkDirty();
}

void _ids_rebuild(FormatObject* parent, FormatObject& start, bool skipReadOnly,
                  std::set<FormatObject*>& visited) {
    // (parent, node) pairs, depth first, each node once.
    std::vector<std::pair<FormatObject*, FormatObject*>> work{{parent, &start}};
    FormatObject* root = &start;
    while (!work.empty()) {
        auto [up, node] = work.back();
        work.pop_back();
        if (!node || !visited.insert(node).second) continue;
        if (skipReadOnly && node->IsReadOnly()) continue;
        if (node != root) {
            node->SetOid(node->GetNextID());
            node->MarkDirty();
            if (up) up->MarkDirty();
        }
        std::list<FormatObject*> children;
        node->GetAllChildren(children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) work.emplace_back(node, *it);
    }
}

void ids_rebuild(FormatObject& root, bool skipReadOnly) {
    std::set<FormatObject*> visited;
    _ids_rebuild(nullptr, root, skipReadOnly, visited);
}

}  // namespace Korvanth::MSONE
