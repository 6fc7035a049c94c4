#include <ostream>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+StoreRepair.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace Korvanth::MSONESTORE {

namespace {

// A lookup that must succeed; the message is the one callers of the trace
// have always met for a missing root.
template <class Map>
const typename Map::mapped_type& at(const Map& map, const typename Map::key_type& key) {
    const auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range("map::at:  key not found");
    return it->second;
}

}  // namespace

// ---------------------------------------------------------------- validation

bool validate(StreamOS& stream) {
    for (const auto& osid : copy_osids(stream)) {
        const auto list = read_rml_try(stream, osid);
        if (!list) continue;
        if (!validate(*list) || !ref_counts_check(*list)) return false;
    }
    return true;
}

bool validate(const RevisionManifestList& list) {
    if (!validate_revisions_cycles(list)) return false;
    for (const auto& head : find_root_revisions(list))
        if (!validate(head)) return false;
    return true;
}

bool ref_counts_check(const RevisionManifestList& list) {
    for (const auto& head : find_root_revisions(list))
        if (!ref_counts_check(head)) return false;
    return true;
}

// ---------------------------------------------------------------- repair

void fix_objects(RevisionManifestList& list) {
    for (const auto& head : find_root_revisions(list)) {
        insert_if(list, head, fixed_objects(head));
    }
}

void fix(StreamOS& stream) {
    _replace_on_success(stream, [&] {
        TransactionLogger logger(stream);
        for (const auto& osid : copy_osids(stream)) {
            const auto list = read_rml_try(stream, osid);
            if (!list) continue;
            fix_objects(*list);
            ref_counts_fix(*list);
            list->Write();
        }
    });
}

void fix(StreamOS& source, StreamOS& destination, const RepairCallback& callback) {
    StreamOS* target = &destination;
    copy(source, destination,
         [target,
          callback](std::shared_ptr<RevisionManifestList> list) -> std::shared_ptr<RevisionManifestList> {
             auto result =
                 std::make_shared<RevisionManifestListNew>(*target, list->IsRoot(), list->GetOSID());
             copy_and_compress(*list, *result, ObjectConverter());
             const auto revision = DefaultBranch().FindRoot(*result);
             if (callback) callback(result->GetOSID(), revision);
             if (revision) {
                 fix_objects(revision);
                 ref_counts_fix(revision);
             }
             return result;
         });
}

// ---------------------------------------------------------------- trace

void trace(StreamOS& stream, const JcidNameFunction& names, std::ostream& out) {
    trace(stream, DefaultBranch(), names, out);
}

void trace(StreamOS& stream, const Branch& branch, const JcidNameFunction& names, std::ostream& out) {
    for (const auto& osid : copy_osids(stream)) trace(stream, osid, branch, names, out);
}

void trace(StreamOS& stream, const UUIDex& osid, const JcidNameFunction& names, std::ostream& out) {
    trace(stream, osid, DefaultBranch(), names, out);
}

void trace(StreamOS& stream, const UUIDex& osid, const Branch& branch, const JcidNameFunction& names,
           std::ostream& out) {
    const auto list = read_rml_try(stream, osid);
    if (!list) return;
    const auto revision = branch.FindRoot(*list);
    if (!revision) return;
    out << std::endl << "ObjectSpace " << osid.toString().utf8() << std::endl;
    out << "RID " << revision->GetRid().toString().utf8() << std::endl << std::endl;
    const ObjectsMap objects = objects_all(revision);
    const RootsMap found = roots(revision);
    trace(at(objects, at(found, RoleAndContext::DefaultRole)), objects, names, out);
}

void trace(std::shared_ptr<ObjectSpaceObject> root, const ObjectsMap& objects, const JcidNameFunction& names,
           std::ostream& out) {
    if (!root) return;
    const ObjectDepthVisitor line = [&](std::shared_ptr<ObjectSpaceObject> object, int depth, bool&) {
        // Shared objects (read-only, file data) hang under many parents;
        // the tree shows only what has one place.
        if (!object || is_multi_refs(*object)) return;
        for (int level = 0; level < depth; ++level) out << "    ";
        out << names(object->GetJCID().GetValue()).utf8() << " (" << object->GetOID().toString().utf8() << ")"
            << std::endl;
    };
    walk(std::move(root), objects, line);
}

}  // namespace Korvanth::MSONESTORE
