#pragma once
// Revision branches: which revision of a list is current for a role and
// context (the default content, a version history, ...).

#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class RevisionManifestList;

class Branch {
public:
    virtual ~Branch();
    // The branch's current revision in the list, or null.
    virtual std::shared_ptr<RevisionManifest> FindRoot(const RevisionManifestList& list) const = 0;
};

class GenericBranch : public Branch {
public:
    GenericBranch(int role, const UUIDex& context);
    std::shared_ptr<RevisionManifest> FindRoot(const RevisionManifestList& list) const override;

private:
    int role_;
    UUIDex context_;
};

// Role 1 and the default context: the object space's current content.
class DefaultBranch : public Branch {
public:
    std::shared_ptr<RevisionManifest> FindRoot(const RevisionManifestList& list) const override;
};

class VersionBranch : public Branch {
public:
    VersionBranch(int role, const UUIDex& context);
    std::shared_ptr<RevisionManifest> FindRoot(const RevisionManifestList& list) const override;

private:
    int role_;
    UUIDex context_;
};

class VersionHistoryBranch : public Branch {
public:
    explicit VersionHistoryBranch(const UUIDex& context);
    std::shared_ptr<RevisionManifest> FindRoot(const RevisionManifestList& list) const override;

private:
    UUIDex context_;
};

// The revisions that have the role and context now, respectively had it
// before an override; one per rid, in list order.
std::vector<std::shared_ptr<RevisionManifest>> _find_revisions_haS_context(const RevisionManifestList& list,
                                                                           const RoleAndContext& value);
std::vector<std::shared_ptr<RevisionManifest>> _find_revisions_haD_context(const RevisionManifestList& list,
                                                                           const RoleAndContext& value);

// The encryption data of the list's default-branch root, or null.
std::shared_ptr<EncryptionData> encryption_data(const RevisionManifestList& list);

}  // namespace Korvanth::MSONESTORE
