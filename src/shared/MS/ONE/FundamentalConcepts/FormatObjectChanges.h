#pragma once
// From an edited tree of format objects to a new revision and back to a
// clean baseline: every node brings its stored form up to date (commit), the
// changed nodes become objects of a new revision manifest and nodes whose only
// change is their reference count become dependency overrides (gather), and
// once the revision is written every node takes its written state as the new
// baseline (accept). Also here: reading one stored object into its class,
// the class detectors for children whose class depends on their properties,
// binding against a map of stored objects, and new identifiers for subtrees
// that must not keep the ones they came with.
//
// All walks visit each node once and do not follow references back onto
// their own path, so a damaged tree cannot make them loop.

#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ObjectSpaceObject;
class RevisionManifest;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class FormatObject;
class ObjectSpace;
class PageObjectSpace;

// One page of a section as the section lists it.
struct aPage {
    aPage(const UUIDex& id, String title, int level) : id(id), title(std::move(title)), level(level) {}
    UUIDex id;
    String title;
    int level = 0;
};

// The next revision of one page: commit, gather, then the cached title. Throws
// std::runtime_error "Misssing Page metadata", "Misssing Page manifest node"
// or "Misssing Revision metadata" before touching anything when a root is
// absent. `titleChanged` is set only when the manifest received something.
void gather_changes(PageObjectSpace& space, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
                    bool& titleChanged);
// Changed nodes of the three roots' trees (children before parents), then
// reference-count overrides of nodes and of deleted objects whose count alone
// changed.
void gather_changes_for_os(MSONESTORE::RevisionManifest& manifest, ObjectSpace& space);
// After the revision is written: every node written, deleted objects forgotten.
void accept_changes_for_os(ObjectSpace& space);

void _commit_changes_for_os(ObjectSpace& space);
void _commit_changes_for_fo_recursive(FormatObject& root);
void _gather_changes_for_fo_recursive(MSONESTORE::RevisionManifest& manifest, FormatObject& root);
void _accept_changes_for_fo_recursive(FormatObject& root);

// Each node once, before its children: changed nodes to `changed`, nodes whose
// count alone changed (and are not new) to `countChanged`.
void format_object_gather_changes(FormatObject* root, std::vector<FormatObject*>& changed);
void format_object_gather_changes(FormatObject* root, std::vector<FormatObject*>& changed,
                                  std::vector<FormatObject*>& countChanged);
void _format_object_gather_changes(FormatObject* root, std::vector<FormatObject*>& changed,
                                   std::vector<FormatObject*>& countChanged,
                                   std::set<FormatObject*>& visited);

// A new object of the class its JCID calls for (a generic object for an
// unknown JCID), read from `object`, with `parent` set when given; children
// are not bound. The caller owns it. Null when no class fits.
FormatObject* format_object_create(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object,
                                   FormatObject* parent);
// Reads the stored object into `target`, loading its properties for the time
// of the read.
void format_object_read(FormatObject* target, std::shared_ptr<MSONESTORE::ObjectSpaceObject> object);

// Classes of children that a list holds in several kinds, by the first
// telling property of the stored object.
const std::type_info& ChildNodeOfOutlineTypeDetect(MSONESTORE::ObjectSpaceObject& object);
const std::type_info& ContentChildNodesOfOutlineElementDetect(MSONESTORE::ObjectSpaceObject& object);
const std::type_info& ChildNodeOfPageTypeDetect(MSONESTORE::ObjectSpaceObject& object);

// Binds the node's children to objects made from the map (which must hold
// every referenced object; the unsafe form skips those it lacks). The objects
// made belong to the caller, reachable through the node's children.
void bind_children(FormatObject& node, const MSONESTORE::ObjectsMap& objects);
void bind_children_unsafe(FormatObject& node, const MSONESTORE::ObjectsMap& objects);

// A new identifier for the node, which is then written whole as a new object.
void id_rebuild(FormatObject& node);
// New identifiers for every node below `root` (not `root` itself), each marked
// dirty with its parent; with `skipReadOnly` read-only nodes and what lies
// below them keep theirs.
void ids_rebuild(FormatObject& root, bool skipReadOnly);
void _ids_rebuild(FormatObject* parent, FormatObject& node, bool skipReadOnly,
                  std::set<FormatObject*>& visited);

}  // namespace Korvanth::MSONE
