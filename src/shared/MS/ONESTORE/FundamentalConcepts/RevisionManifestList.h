#pragma once
// The history of one object space: its revisions as the file lists them,
// each one a run of nodes between a start and an end node, with role
// declarations between the runs that move a role and context (what the user
// sees, a kept version) from one revision to another.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class FileNode;
class FileNodeList;
class ISecurityContext;
class RevisionManifestListReferenceFND;
class StreamOS;

class RevisionManifestList {
public:
    explicit RevisionManifestList(StreamOS& stream);
    RevisionManifestList(StreamOS& stream, UUIDex osid);
    virtual ~RevisionManifestList();
    RevisionManifestList(const RevisionManifestList&) = delete;
    RevisionManifestList& operator=(const RevisionManifestList&) = delete;

    // Whether the object space is the store's root object space.
    virtual bool IsRoot() const;
    // Reads the list with every revision; a revision's own nodes and its
    // object group lists are read when something first asks for its content
    // (the store reads what is left before it writes or closes).
    virtual void Read(std::shared_ptr<RevisionManifestListReferenceFND> reference);
    // Reads the list; revisions get identity, base, role and context only.
    virtual void ReadStub(std::shared_ptr<RevisionManifestListReferenceFND> reference);
    // Appends the new revisions and overrides to the list in the file.
    virtual void Write();
    virtual std::shared_ptr<RevisionManifestList> Overwrite(
        const std::map<UUIDex, std::shared_ptr<RevisionManifest>>& replacements) const;
    virtual std::shared_ptr<ISecurityContext> GetSecurityContext() const;

    // The reader behind Read and ReadStub: onRevision reads a revision's
    // content, onOther sees every node the list does not handle itself.
    void Read(std::shared_ptr<RevisionManifestListReferenceFND> reference,
              const std::function<void(RevisionManifest&, FileNodeList&)>& onRevision,
              const std::function<void(FileNode&)>& onOther);

    // Appends a revision; with findBase and no ridDependent, its base is the
    // head of its own role and context.
    void Insert(std::shared_ptr<RevisionManifest> revision, bool findBase);
    // Records a role-and-context change of a revision already in the list.
    void Insert(const RoleAndContextOverride& value);

    std::shared_ptr<EncryptionData> GetEncryptionData() const;

    const UUIDex& GetOSID() const { return osid_; }
    UUIDex& GetOSIDMutable() { return osid_; }
    void SetOSID(const UUIDex& osid) { osid_ = osid; }
    StreamOS& GetStream() const { return stream_; }
    std::shared_ptr<RevisionManifestListReferenceFND> GetReference() const { return reference_; }
    void SetReference(std::shared_ptr<RevisionManifestListReferenceFND> reference) {
        reference_ = std::move(reference);
    }
    // Every revision, in list order. A list read from a file keeps a small
    // record of each revision and makes the revision itself when something
    // first asks for it: all of them here, the first time.
    const std::vector<std::shared_ptr<RevisionManifest>>& GetRevisions() const;
    // The revisions made so far, in list order, without making the others.
    std::vector<std::shared_ptr<RevisionManifest>> GetMadeRevisions() const;
    // The revision a branch of that role and context stands on (see
    // GenericBranch::FindRoot) into `found`, chosen from the records and
    // making only it and what it builds on. False when there are no records
    // to choose from: the caller then chooses among GetRevisions().
    bool FindBranchRoot(const RoleAndContext& value, std::shared_ptr<RevisionManifest>& found) const;
    const std::vector<RoleAndContextOverride>& GetOverrides() const { return overrides_; }
    std::shared_ptr<RevisionManifest> GetRevisionById(const UUIDex& rid) const;
    // Whether there are new revisions; new overrides alone do not count.
    bool HasChanges() const { return !newRevisions_.empty(); }

    // The last revision with the default role and context (else the last that
    // had them), its root references completed from its chain.
    std::shared_ptr<RevisionManifest> GetLatestRevision();
    // The last revision whose context now is `context`, completed likewise.
    std::shared_ptr<RevisionManifest> GetLatestRevision(const UUIDex& context);
    // Adds to the revision the first root reference of `rootRole` of its
    // chain when it has none itself.
    void FixRootRefs(std::shared_ptr<RevisionManifest> revision, const unsigned int& rootRole);

protected:
    void _appendRevision(std::shared_ptr<RevisionManifest> revision, bool isNew);
    // Runs `first`, then appends the new revisions and overrides, in one
    // transaction. The revisions count as written only once it commits: when
    // anything fails, each is left to be written whole by another attempt.
    void writeInTransaction(const std::function<void()>& first);
    // Read behind both: without onRevision the revisions are kept as records.
    void readList(std::shared_ptr<RevisionManifestListReferenceFND> reference,
                  const std::function<void(RevisionManifest&, FileNodeList&)>* onRevision,
                  const std::function<void(FileNode&)>& onOther);

    UUIDex osid_;
    // Revisions by list position; an empty slot is a revision still held as
    // a record only (see records_).
    mutable std::vector<std::shared_ptr<RevisionManifest>> revisions_;
    std::vector<std::shared_ptr<RevisionManifest>> newRevisions_;
    std::vector<RoleAndContextOverride> overrides_;
    std::vector<RoleAndContextOverride> newOverrides_;
    StreamOS& stream_;
    std::shared_ptr<RevisionManifestListReferenceFND> reference_;

private:
    // The position in revisions_ of the first revision of each rid, for
    // lookups in long lists: an open-addressed table of positions + 1 (0 is
    // a free slot) over the rids the revisions had when they were added.
    // Adding a revision allocates nothing but the table's growth.
    size_t findRid(const UUIDex& rid) const;
    void indexRid(const UUIDex& rid, size_t position);
    void rehashRids(size_t size);
    // Makes room for `count` more revisions at once.
    void reserveRevisions(size_t count);
    std::vector<UUIDex> addedRids_;
    std::vector<uint32_t> ridSlots_;
    size_t ridCount_ = 0;

    // What the read took of each revision: enough to choose a branch's
    // revision and to make any revision as reading it would have.
    struct Record;
    struct Records;
    std::unique_ptr<Records> records_;
    // The revision at that position, made (with what it depends on) if need be.
    std::shared_ptr<RevisionManifest> revisionAt(size_t position) const;
    void makeAll() const;
};

// The list of an object space that is not yet in the file.
class RevisionManifestListNew : public RevisionManifestList {
public:
    RevisionManifestListNew(StreamOS& stream, bool root, const UUIDex& osid);
    ~RevisionManifestListNew() override;
    bool IsRoot() const override { return root_; }
    void Read(std::shared_ptr<RevisionManifestListReferenceFND>) override {}
    void Write() override;

private:
    bool root_;
};

// A rewritten copy of a list, written whole as a new revision manifest list.
class RevisionManifestListOverwrite : public RevisionManifestList {
public:
    RevisionManifestListOverwrite(StreamOS& stream, const UUIDex& osid);
    ~RevisionManifestListOverwrite() override;
    void Write() override;
};

std::shared_ptr<RevisionManifestList> read(StreamOS& stream,
                                           std::shared_ptr<RevisionManifestListReferenceFND> reference);
std::shared_ptr<RevisionManifestList> read_stub(StreamOS& stream,
                                                std::shared_ptr<RevisionManifestListReferenceFND> reference);

// The object space's current revision manifest list reference (the empty
// identifier names the root object space). read_rml_ref throws when there is
// none, read_rml_ref_try returns null, _read_rml_ref gives the reason.
std::shared_ptr<RevisionManifestListReferenceFND> read_rml_ref(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestListReferenceFND> read_rml_ref_try(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestListReferenceFND> _read_rml_ref(StreamOS& stream, const UUIDex& osid,
                                                                std::string& error);
std::shared_ptr<RevisionManifestList> read_rml(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestList> read_stub_rml(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestList> read_rml_try(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestList> read_stub_rml_try(StreamOS& stream, const UUIDex& osid);
std::vector<std::shared_ptr<RevisionManifestListReferenceFND>> read_rml_all_refs(StreamOS& stream,
                                                                                 const UUIDex& osid);

// Writes an empty revision manifest list at the reference's chunk.
void write_new(StreamOS& stream, const RevisionManifestListReferenceFND& reference, const UUIDex& osid);
// A new empty revision manifest list that becomes the object space's current one.
std::shared_ptr<RevisionManifestListReferenceFND> _write_new(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestList> write_new_rml(StreamOS& stream, const UUIDex& osid);

std::shared_ptr<RevisionManifest> find_revision(const RevisionManifestList& list, const UUIDex& rid);
std::shared_ptr<RevisionManifest> find_revision(const RevisionManifestList* list, const UUIDex& rid);
std::shared_ptr<RevisionManifest> find_revision(const std::shared_ptr<RevisionManifestList>& list,
                                                const UUIDex& rid);
// The heads of the list: the revisions on which no revision of the list
// depends, in list order.
std::vector<std::shared_ptr<RevisionManifest>> find_root_revisions(const RevisionManifestList& list);

// The first object group of the list with that identifier, as a copy; an
// empty group when none has it.
RevisionManifest::ObjectGroup find_og(StreamOS& stream, const RevisionManifestList& list,
                                      const UUIDex& groupId);
// The object group with that identifier straight from the object group list
// that references it, without reading the revisions: the oldest revision
// manifest list of the object space that references such a group decides,
// and within it the last reference. The group has no overrides; its objects
// carry the encryption data of the revision that references it. An empty
// group when no list references one.
RevisionManifest::ObjectGroup read_og(StreamOS& stream, const UUIDex& osid, const UUIDex& groupId);

// Copies every revision of one object space (the empty identifier names the
// root object space) into a new object space of the same identifier in the
// destination store, each revision with copies of its objects and its
// reference counts corrected. Throws std::runtime_error "Object space
// already exists in the destination" when the destination has one of that
// identifier, writing nothing.
void copy(StreamOS& source, StreamOS& destination, const UUIDex& osid);

void revision_manifest_list_write_override(StreamOS& stream, FileNodeList& list, RevisionManifestList& rml,
                                           const RoleAndContextOverride& value);
void revision_manifest_list_write_revision_overrides(StreamOS& stream, FileNodeList& list,
                                                     RevisionManifestList& rml,
                                                     const RevisionManifest& revision);
void _update_rid_if_needed(RevisionManifestList& list, std::shared_ptr<RevisionManifest> revision,
                           const UUIDex& oldRid);

}  // namespace Korvanth::MSONESTORE
