#pragma once
// Branches of a revision list. Several revisions of one object space live
// side by side (the content the user sees, snapshots kept for the version
// history, ...); a branch names one of them by its role and context and
// finds which revision currently holds it.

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

// Revisions carrying that role and context at present (haS) or carrying it
// until a later declaration moved it elsewhere (haD); each rid once, in the
// order of the list.
std::vector<std::shared_ptr<RevisionManifest>> _find_revisions_haS_context(const RevisionManifestList& list,
                                                                           const RoleAndContext& value);
std::vector<std::shared_ptr<RevisionManifest>> _find_revisions_haD_context(const RevisionManifestList& list,
                                                                           const RoleAndContext& value);

// The encryption data of the list's default-branch root, or null.
std::shared_ptr<EncryptionData> encryption_data(const RevisionManifestList& list);

}  // namespace Korvanth::MSONESTORE
