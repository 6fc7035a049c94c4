#include "walk/CurrentWalk.h"

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

using namespace Korvanth::MSONESTORE;

namespace BenchWalk {

Counts walkCurrent(StreamOS& stream) {
    Counts counts;
    for (const auto& osid : copy_osids(stream)) {
        auto list = read_rml_try(stream, osid);
        if (!list) continue;
        auto current = DefaultBranch().FindRoot(*list);
        if (!current) continue;
        const ObjectsMap objects = objects_all(current);
        for (const auto& [oid, object] : objects) {
            ++counts.objects;
            try {
                ObjectSpaceObjectFetcher fetcher(*object);
                counts.properties += object->GetProperties().size();
            } catch (const LockedError&) {
            }
        }
        // A revision whose object groups are still unread was not decoded
        // beyond its own nodes; one never made was not decoded at all.
        for (const auto& revision : list->GetMadeRevisions())
            if (!revision->IsDeferred()) counts.declarations += revision->GetObjects().size();
    }
    return counts;
}

}  // namespace BenchWalk
