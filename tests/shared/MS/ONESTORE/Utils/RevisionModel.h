#pragma once
// Revisions and objects built in memory for the tests of the whole-store
// operations: objects that reference others by OID, revisions with a role
// and context, a root and a base, and lists that hold them without a file.

#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"

namespace RevisionModel {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;
using RevisionPtr = std::shared_ptr<RevisionManifest>;

// A property-set object of JCID index `index` referencing `children`.
inline ObjectPtr object(const UUIDex& oid, const std::vector<UUIDex>& children = {}, uint32_t refCount = 1,
                        unsigned short index = 0x10) {
    auto result = std::make_shared<ObjectSpaceObjectNewWithProps>(
        oid, JCID::CreateWithIndex(index), refCount, PropertyList(),
        std::map<std::string, std::vector<unsigned char>>());
    result->SetOIDs(children);
    return result;
}

inline ObjectPtr readOnlyObject(const UUIDex& oid, const std::vector<UUIDex>& children = {}) {
    auto result = object(oid, children);
    JCID jcid = result->GetJCID();
    jcid.SetIsReadonly(true);
    result->SetJCID(jcid);
    return result;
}

// A revision of the default role in `context` on top of `base`, declaring
// `objects` and, when `root` is not empty, that root for role 1.
inline std::shared_ptr<RevisionManifestNew> revision(const UUIDex& rid, const RevisionPtr& base,
                                                     const std::vector<ObjectPtr>& objects,
                                                     const UUIDex& root = UUIDex(),
                                                     const UUIDex& context = RoleAndContext::DefaultContext) {
    auto result = std::make_shared<RevisionManifestNew>(rid);
    result->SetRoleAndContext(RoleAndContext(context, RoleAndContext::DefaultRole));
    result->SetRevDependent(base);
    for (const auto& o : objects) result->AddObject(o);
    if (root != UUIDex()) result->AddRootReference(RootReference(root, RoleAndContext::DefaultRole));
    return result;
}

// A list of a store that is never opened: nothing is read or written.
struct MemoryList {
    MemoryList() : list(std::make_shared<RevisionManifestListNew>(stream, false, UUIDex::Generate())) {}
    RevisionPtr add(const RevisionPtr& revision) {
        list->Insert(revision, false);
        return revision;
    }
    StreamOS stream;
    std::shared_ptr<RevisionManifestList> list;
};

inline std::vector<UUIDex> oidsOf(const std::vector<ObjectPtr>& objects) {
    std::vector<UUIDex> result;
    for (const auto& o : objects) result.push_back(o->GetOID());
    return result;
}

}  // namespace RevisionModel
