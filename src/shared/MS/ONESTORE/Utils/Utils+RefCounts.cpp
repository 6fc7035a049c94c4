#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectsInternal.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"

namespace Korvanth::MSONESTORE {

using namespace ObjectsInternal;

namespace {

bool countsAgree(const RefCountsReport& report) {
    for (const auto& [oid, object] : report.live) {
        const auto d = report.declared.find(oid);
        const auto c = report.computed.find(oid);
        if (d == report.declared.end() || c == report.computed.end() || d->second != c->second) return false;
    }
    return true;
}

void fixList(StreamOS& stream, const UUIDex& osid) {
    const auto list = read_rml(stream, osid);
    if (!list) return;
    ref_counts_fix(*list);
    list->Write();
}

}  // namespace

RefCountsReport ref_counts(std::shared_ptr<RevisionManifest> revision) {
    RefCountsReport report;
    // However many roles name an object, being a root counts once.
    for (const auto& [role, oid] : roots(revision)) report.computed[oid] = 1;

    CountedObjects live = objects_alive_counted(revision);
    report.live = std::move(live.objects);
    report.declared = std::move(live.refCounts);
    for (const auto& [oid, object] : report.live)
        for (const auto& reference : object->GetOIDs())
            if (!isNone(reference)) ++report.computed[reference];

    const CountedObjects all = objects_all_counted(std::move(revision));
    for (const auto& [oid, object] : all.objects) {
        if (report.live.count(oid)) continue;
        report.computed[oid] = 0;
        const auto count = all.refCounts.find(oid);
        if (count != all.refCounts.end()) report.declared[oid] = count->second;
    }
    return report;
}

RefCountsMap ref_counts_calc(std::shared_ptr<RevisionManifest> revision) {
    return ref_counts(std::move(revision)).computed;
}

bool ref_counts_check(std::shared_ptr<RevisionManifest> revision) {
    return countsAgree(ref_counts(std::move(revision)));
}

bool ref_counts_check(StreamOS& stream, const UUIDex& osid) {
    const auto list = read_rml_try(stream, osid);
    if (!list) return true;
    for (const auto& head : find_root_revisions(*list))
        if (!ref_counts_check(head)) return false;
    return true;
}

bool ref_counts_check(StreamOS& stream) {
    for (const auto& osid : copy_osids(stream))
        if (!ref_counts_check(stream, osid)) return false;
    return true;
}

void ref_counts_fix(std::shared_ptr<RevisionManifest> revision, RevisionManifest& target) {
    const RefCountsReport report = ref_counts(std::move(revision));
    for (const auto& [oid, count] : report.computed) {
        const auto d = report.declared.find(oid);
        // An OID that is referenced but never declared has no count to fix.
        if (d == report.declared.end() || d->second == count) continue;
        if (auto own = find_object(target.GetObjects(), oid))
            own->SetRefCount(count);
        else
            target.AddDependencyOverride(DependencyOverride(oid, count));
    }
}

void ref_counts_fix(std::shared_ptr<RevisionManifest> revision) {
    RevisionManifest& target = *revision;
    ref_counts_fix(std::move(revision), target);
}

void ref_counts_fix(RevisionManifestList& list) {
    for (const auto& head : find_root_revisions(list)) {
        auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
        revision->SetRoleAndContext(head->GetRoleAndContext());
        revision->SetRevDependent(head);
        ref_counts_fix(head, *revision);
        if (revision->HasDependencyOverrides()) list.Insert(revision, false);
    }
}

void ref_counts_fix(StreamOS& stream, const UUIDex& osid) {
    if (!isNone(osid)) {
        fixList(stream, osid);
        return;
    }
    for (const auto& each : copy_osids(stream)) fixList(stream, each);
}

}  // namespace Korvanth::MSONESTORE
