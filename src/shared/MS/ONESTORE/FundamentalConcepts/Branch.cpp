#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"

namespace Korvanth::MSONESTORE {

namespace {

bool hadValue(const RevisionManifest& revision, const RoleAndContext& value) {
    for (const auto& entry : revision.GetRoleAndContextHistory())
        if (entry == value) return true;
    return false;
}

// The newest candidate on which no other candidate builds.
std::shared_ptr<RevisionManifest> select(const std::vector<std::shared_ptr<RevisionManifest>>& candidates) {
    // Candidates carry distinct rids (the gathering keeps one per rid).
    std::map<UUIDex, const RevisionManifest*> byRid;
    std::set<const RevisionManifest*> remaining;
    for (const auto& candidate : candidates) {
        remaining.insert(candidate.get());
        byRid.emplace(candidate->GetRid(), candidate.get());
    }
    for (const auto& candidate : candidates) {
        auto it = byRid.find(candidate->GetRidDependent());
        if (it != byRid.end()) remaining.erase(it->second);
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (remaining.count(it->get())) return *it;
    return nullptr;
}

std::vector<std::shared_ptr<RevisionManifest>> gather(
    const RevisionManifestList& list, const std::function<bool(const RevisionManifest&)>& test) {
    std::vector<std::shared_ptr<RevisionManifest>> result;
    std::set<UUIDex> taken;
    for (const auto& revision : list.GetRevisions()) {
        if (taken.count(revision->GetRid())) continue;
        if (test(*revision)) {
            result.push_back(revision);
            taken.insert(revision->GetRid());
        }
    }
    return result;
}

// The heads of the list as find_root_revisions gives them, as positions in
// the list: no share of each is taken just to look at it.
std::vector<size_t> headPositions(const RevisionManifestList& list) {
    const auto& revisions = list.GetRevisions();
    std::vector<const RevisionManifest*> based;
    based.reserve(revisions.size());
    for (const auto& revision : revisions)
        if (const RevisionManifest* base = revision->RevDependentPointer()) based.push_back(base);
    std::sort(based.begin(), based.end());
    std::vector<size_t> heads;
    for (size_t i = 0; i < revisions.size(); ++i)
        if (!std::binary_search(based.begin(), based.end(), revisions[i].get())) heads.push_back(i);
    return heads;
}

}  // namespace

Branch::~Branch() = default;

GenericBranch::GenericBranch(int role, const UUIDex& context) : role_(role), context_(context) {}

std::shared_ptr<RevisionManifest> GenericBranch::FindRoot(const RevisionManifestList& list) const {
    const RoleAndContext value(context_, role_);
    // A list read from a file chooses from its records, making only the
    // revision chosen and what it builds on.
    if (std::shared_ptr<RevisionManifest> found; list.FindBranchRoot(value, found)) return found;
    const auto& revisions = list.GetRevisions();
    const auto heads = headPositions(list);
    for (auto it = heads.rbegin(); it != heads.rend(); ++it)
        if (revisions[*it]->GetRoleAndContext() == value) return revisions[*it];
    for (auto it = heads.rbegin(); it != heads.rend(); ++it)
        if (hadValue(*revisions[*it], value)) return revisions[*it];
    if (auto root = select(_find_revisions_haS_context(list, value))) return root;
    return select(_find_revisions_haD_context(list, value));
}

std::shared_ptr<RevisionManifest> DefaultBranch::FindRoot(const RevisionManifestList& list) const {
    return GenericBranch(RoleAndContext::DefaultRole, RoleAndContext::DefaultContext).FindRoot(list);
}

VersionBranch::VersionBranch(int role, const UUIDex& context) : role_(role), context_(context) {}

std::shared_ptr<RevisionManifest> VersionBranch::FindRoot(const RevisionManifestList& list) const {
    return GenericBranch(role_, context_).FindRoot(list);
}

VersionHistoryBranch::VersionHistoryBranch(const UUIDex& context) : context_(context) {}

std::shared_ptr<RevisionManifest> VersionHistoryBranch::FindRoot(const RevisionManifestList& list) const {
    return GenericBranch(RoleAndContext::DefaultRole, context_).FindRoot(list);
}

std::vector<std::shared_ptr<RevisionManifest>> _find_revisions_haS_context(const RevisionManifestList& list,
                                                                           const RoleAndContext& value) {
    return gather(list,
                  [&](const RevisionManifest& revision) { return revision.GetRoleAndContext() == value; });
}

std::vector<std::shared_ptr<RevisionManifest>> _find_revisions_haD_context(const RevisionManifestList& list,
                                                                           const RoleAndContext& value) {
    return gather(list, [&](const RevisionManifest& revision) { return hadValue(revision, value); });
}

std::shared_ptr<EncryptionData> encryption_data(const RevisionManifestList& list) {
    auto root = GenericBranch(RoleAndContext::DefaultRole, RoleAndContext::DefaultContext).FindRoot(list);
    return root ? root->GetEncryptionData() : nullptr;
}

}  // namespace Korvanth::MSONESTORE
