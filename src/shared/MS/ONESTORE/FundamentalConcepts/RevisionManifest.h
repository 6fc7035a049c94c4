#pragma once
// A revision ([MS-ONESTORE] revision manifest): one saved state change of an
// object space. It may depend on an earlier revision whose objects it
// inherits, carries a role and context, declares the objects that changed,
// reference-count overrides, root objects per role and, in protected
// sections, the encryption data of its objects.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeListMark.h"
#include "shared/MS/utils/FileStream.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class FileNodeList;
class GlobalIdentificationTable;
class ObjectGroupListReferenceFND;
class ObjectInfoDependencyOverrideData;
class ObjectSpaceObject;
class StreamOS;

class RoleAndContext {
public:
    RoleAndContext();
    RoleAndContext(UUIDex context, int role);

    int role = 0;
    UUIDex context;

    friend bool operator==(const RoleAndContext& a, const RoleAndContext& b) {
        return a.role == b.role && a.context == b.context;
    }
    friend bool operator<(const RoleAndContext& a, const RoleAndContext& b) {
        if (a.role != b.role) return a.role < b.role;
        return a.context < b.context;
    }

    static const int DefaultRole;
    static const int VersionRole;
    static const UUIDex DefaultContext;
    static const UUIDex VersionHistoryContext;
    static const RoleAndContext Undefined;
    static const RoleAndContext Default;
    static const RoleAndContext DefaultVersioning;
    static const RoleAndContext VersionHistory;
};

class RoleAndContextOverride {
public:
    RoleAndContextOverride(const UUIDex& rid, const RoleAndContext& value);
    RoleAndContextOverride(const UUIDex& rid, const UUIDex& context, int role);

    UUIDex rid;
    RoleAndContext roleAndContext;

    static const RoleAndContextOverride Undefined;
};

class RootReference {
public:
    RootReference(const UUIDex& oid, int role) : oid(oid), role(role) {}
    UUIDex oid;
    int role;
};

class DependencyOverride {
public:
    DependencyOverride(const UUIDex& oid, uint32_t refCount) : oid(oid), refCount(refCount) {}
    UUIDex oid;
    uint32_t refCount;
};

class RevisionManifest : public std::enable_shared_from_this<RevisionManifest> {
public:
    // The objects of one object group of a revision.
    class ObjectGroup {
    public:
        explicit ObjectGroup(const UUIDex& id = UUIDex());
        ObjectGroup(std::shared_ptr<ObjectGroupListReferenceFND> reference,
                    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                    std::shared_ptr<ObjectInfoDependencyOverrideData> overrides);
        ObjectGroup(std::shared_ptr<ObjectGroupListReferenceFND> reference,
                    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                    const std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& overrides);

        UUIDex id;
        // Locates the group's object group list; null for a group not yet written.
        std::shared_ptr<ObjectGroupListReferenceFND> reference;
        std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>> overrides;
        std::vector<std::shared_ptr<ObjectSpaceObject>> objects;
    };

    RevisionManifest();
    explicit RevisionManifest(std::shared_ptr<EncryptionData> encryptionData);
    // Releases the chain of bases in a loop, so that a long chain is not
    // destroyed by recursion.
    virtual ~RevisionManifest();
    RevisionManifest(const RevisionManifest&) = delete;
    RevisionManifest& operator=(const RevisionManifest&) = delete;

    virtual void Read(StreamOS& stream, FileNodeList& list) = 0;
    virtual void Write(StreamOS& stream, FileNodeList& list) = 0;
    // Writes what the revision's nodes will refer to, ahead of the nodes:
    // a list that takes many revisions at once writes all their content
    // first, so that their nodes lie side by side in few fragments instead
    // of between the content. Write does it itself when it was not done.
    virtual void WriteContent(StreamOS& stream);
    // Told by the list once the transaction that wrote the revision ended:
    // `written` when it committed, so that what was to be written is now
    // the revision's own; otherwise the revision stays to be written whole
    // by another attempt (content written in a transaction that did not
    // commit counts for nothing).
    virtual void WriteSettled(bool written);
    virtual std::shared_ptr<RevisionManifest> Copy(bool deep) const = 0;
    virtual void SetRoleAndContext(RoleAndContext value);
    virtual void OverrideRoleAndContext(RoleAndContext value);
    virtual void SetEncryptionData(std::shared_ptr<EncryptionData> data);
    virtual void AddObject(std::shared_ptr<ObjectSpaceObject> object);
    virtual void AddDependencyOverride(const DependencyOverride& value);
    virtual void AddRootReference(const RootReference& value);
    virtual void AddObjectGroup(const ObjectGroup& group);

    const UUIDex& GetRid() const { return rid_; }
    void SetRid(const UUIDex& rid) { rid_ = rid; }

    const UUIDex& GetRidDependent() const { return ridDependent_; }
    void SetRidDependent(const UUIDex& rid);
    std::shared_ptr<RevisionManifest> GetRevDependent() const { return revDependent_; }
    // The same without taking a share of it.
    const RevisionManifest* RevDependentPointer() const { return revDependent_.get(); }
    void SetRevDependent(std::shared_ptr<RevisionManifest> base);
    bool HasRevDependent() const { return ridDependent_ != UUIDex::Empty(); }
    void UpdRidDependent(std::shared_ptr<RevisionManifest> revision, const UUIDex& oldRid);

    const RoleAndContext& GetRoleAndContext() const { return roleAndContext_; }
    const RoleAndContext& GetRoleAndContextOriginal() const { return roleAndContextOriginal_; }
    const std::vector<RoleAndContext>& GetRoleAndContextHistory() const { return roleAndContextHistory_; }
    const std::vector<RoleAndContext>& GetRoleAndContextOverrides() const { return roleAndContextOverrides_; }
    bool HasRole(int role) const;
    bool HasContext(const UUIDex& context) const;
    bool HasRoleAndContext(int role, const UUIDex& context) const;
    bool HadRole(int role) const;
    bool HadRoleAndContext(int role, const UUIDex& context) const;

    // The objects, overrides and groups of a revision read from a file
    // include those of its object group lists, which are read the first
    // time one of these is asked for (see RevisionManifestExisting).
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& GetObjects() const {
        Materialize();
        return objects_;
    }
    bool HasObjects() const { return !GetObjects().empty(); }
    const std::vector<DependencyOverride>& GetDependencyOverrides() const {
        Materialize();
        return dependencyOverrides_;
    }
    bool HasDependencyOverrides() const { return !GetDependencyOverrides().empty(); }
    const std::vector<RootReference>& GetRootObjectReferences() const {
        MaterializeContent();
        return rootReferences_;
    }
    std::vector<RootReference>& GetRootObjectReferencesMutable() {
        MaterializeContent();
        return rootReferences_;
    }
    const std::vector<ObjectGroup>& GetObjectGroups() const {
        Materialize();
        return objectGroups_;
    }
    std::vector<ObjectGroup>& GetObjectGroupsMutable() {
        Materialize();
        return objectGroups_;
    }
    // Whether object group lists are still to be read.
    bool IsDeferred() const { return deferred_; }

    std::shared_ptr<EncryptionData> GetEncryptionData() const {
        MaterializeContent();
        return encryptionData_;
    }
    bool IsEncrypted() const { return GetEncryptionData() != nullptr; }

    // The embedded files that the revision's file data objects name.
    std::list<UUID> FindEmbeddedList() const;

    bool GetMutable() const { return mutable_; }
    void SetMutable(bool value) { mutable_ = value; }

protected:
    // Reads what a subclass left for later, once; the content accessors
    // call it. A failed read throws and is tried again on the next call.
    void Materialize() const {
        if (deferred_) const_cast<RevisionManifest*>(this)->MaterializeNow();
    }
    virtual void MaterializeNow() { deferred_ = false; }
    // The same for the revision's own nodes (root references, keys, table
    // of identifiers, declarations), which a list may leave unread too; the
    // object group lists may stay unread after them.
    void MaterializeContent() const {
        if (contentDeferred_) const_cast<RevisionManifest*>(this)->MaterializeContentNow();
    }
    virtual void MaterializeContentNow() { contentDeferred_ = false; }

    // insert_or_replace through the OID index.
    void _insertOrReplaceObject(const std::shared_ptr<ObjectSpaceObject>& object);
    void _insertOrReplaceOverride(const DependencyOverride& value);
    // The overrides of a group's count data, in their order.
    void _addOverrides(const std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data);

    UUIDex rid_;
    bool mutable_ = false;
    bool deferred_ = false;
    bool contentDeferred_ = false;
    UUIDex ridDependent_;
    std::shared_ptr<RevisionManifest> revDependent_;
    RoleAndContext roleAndContext_;
    RoleAndContext roleAndContextOriginal_;
    std::vector<RoleAndContext> roleAndContextHistory_;
    std::vector<RoleAndContext> roleAndContextOverrides_;
    std::shared_ptr<EncryptionData> encryptionData_;
    std::vector<std::shared_ptr<ObjectSpaceObject>> objects_;
    std::vector<DependencyOverride> dependencyOverrides_;
    std::vector<RootReference> rootReferences_;
    std::vector<ObjectGroup> objectGroups_;

    // Adds a group, taking it over: groups read from the file come here
    // without a copy; AddObjectGroup hands it a copy of the caller's.
    void _addObjectGroup(ObjectGroup&& group);

private:
    // Positions in objects_ and dependencyOverrides_ by OID, so that adding
    // thousands of objects stays linear: flat tables of position + 1 (0 for
    // a free slot), open-addressed by the OID's hash and at most half full,
    // made with the first object or override (most revisions of a long
    // history are never read that far).
    struct Index {
        std::vector<uint32_t> objects;
        size_t objectCount = 0;
        std::vector<uint32_t> overrides;
        size_t overrideCount = 0;
    };
    Index& index();
    // Room in the object table for `count` more objects.
    void reserveObjects(size_t count);
    Index index_;
};

// A revision read from a store file.
class RevisionManifestExisting : public RevisionManifest {
public:
    RevisionManifestExisting(const UUIDex& rid, std::shared_ptr<GlobalIdentificationTable> baseGit,
                             bool encrypted);
    ~RevisionManifestExisting() override;

    // Reads the revision's content nodes up to its RevisionManifestEndFND.
    void Read(StreamOS& stream, FileNodeList& list) override;
    // Moves the list past the revision's content nodes, reading only their
    // headers; the nodes are read as Read reads them when something first
    // asks for the revision's content (the store reads what is left before
    // it writes or closes, see FileStream::Defer).
    void Skim(StreamOS& stream, FileNodeList& list);
    // The same from what a list's own pass over the nodes found: where they
    // start, whether they declare a table of identifiers, and the revision's
    // place in list order (from NextSequence()).
    void SetSkimmed(StreamOS& stream, FileNodeListMark mark, bool declaresGit, uint64_t sequence);
    static uint64_t NextSequence();
    // The revision before this one in the list that last declared a table
    // of identifiers (null for none): this revision's nodes resolve through
    // its table. Set before Read or Skim.
    void SetGitSource(std::shared_ptr<RevisionManifestExisting> source);
    // Whether the revision's nodes declare a table of identifiers; known
    // without reading them.
    bool DeclaresGIT() const { return git_ || skimmedGit_; }
    // An existing revision is never rewritten in place: does nothing.
    void Write(StreamOS& stream, FileNodeList& list) override;
    std::shared_ptr<RevisionManifest> Copy(bool deep) const override;

    bool GetIsEncrypted() const { return encrypted_; }
    std::shared_ptr<GlobalIdentificationTable> GetBaseGIT() const {
        MaterializeContent();
        return baseGit_;
    }
    // The table the revision's content declared, or null.
    std::shared_ptr<GlobalIdentificationTable> GetGIT() const {
        MaterializeContent();
        return git_;
    }
    void SetEncryptionData(std::shared_ptr<EncryptionData> data) override;
    void AddRootReference(const RootReference& value) override;

    class LateReads;
    // Joins the late reads of the list being read (which registers them
    // with the store itself); set before Skim.
    void JoinLateReads(const std::shared_ptr<LateReads>& late);

protected:
    // Reads the object group lists met by Read.
    void MaterializeNow() override;
    // Reads the nodes Skim passed over, with those of the revisions they
    // depend on first.
    void MaterializeContentNow() override;

private:
    // Reads this revision's skimmed nodes; what it depends on is read.
    void ReadSkimmed();
    // Registers the revision's unread parts with the store, once: through
    // the late reads it joined, else through late reads of its own.
    void DeferWith(StreamOS& stream);
    // Whether the store closed before they were read.
    bool Abandoned() const;

    // Where Skim found the nodes, and whether it met a table among them.
    FileNodeListMark skimmed_;
    bool skimmedGit_ = false;
    std::shared_ptr<RevisionManifestExisting> gitSource_;
    // The list order of skimmed revisions: what a revision depends on comes
    // before it.
    uint64_t sequence_ = 0;
    bool encrypted_;
    // Set while MaterializeContentNow gathers the revisions to read.
    bool gathered_ = false;
    std::shared_ptr<GlobalIdentificationTable> baseGit_;
    std::shared_ptr<GlobalIdentificationTable> git_;
    // The object groups whose lists are still to be read, the store they
    // lie in and the encryption data their objects get. The store reads
    // them before it writes, takes other bytes or closes (see
    // FileStream::Defer), while this revision is held.
    StreamOS* stream_ = nullptr;
    std::vector<ObjectGroup> pending_;
    std::shared_ptr<EncryptionData> pendingEncryption_;
    // The late reads this revision is part of, and its place there.
    std::shared_ptr<LateReads> late_;
    size_t lateSlot_ = 0;
};

// The revisions that still have parts to read, gathered for their store:
// one piece of deferred work for a whole list read instead of one per
// revision. The store holds it weakly; each revision holds it, so it lives
// as long as one of them, and a revision leaves it when it goes.
class RevisionManifestExisting::LateReads : public MSUTILS::FileStream::Deferred {
public:
    // Reads what each revision still holds back, in list order; a failure
    // does not stop the others and is thrown at the end.
    void Settle() override;
    void Abandon() override { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

private:
    friend class RevisionManifestExisting;
    std::vector<RevisionManifestExisting*> revisions_;
    bool abandoned_ = false;
};

// A revision built in memory, to be written once by its list.
class RevisionManifestNew : public RevisionManifest {
public:
    explicit RevisionManifestNew(const UUIDex& rid);
    ~RevisionManifestNew() override;

    void Read(StreamOS& stream, FileNodeList& list) override;
    void Write(StreamOS& stream, FileNodeList& list) override;
    void WriteContent(StreamOS& stream) override;
    void WriteSettled(bool written) override;
    // Throws "Unable to copy new revision.".
    std::shared_ptr<RevisionManifest> Copy(bool deep) const override;
    void AddObject(std::shared_ptr<ObjectSpaceObject> object) override;
    void AddDependencyOverride(const DependencyOverride& value) override;
    void AddObjectGroup(const ObjectGroup& group) override;

    const std::vector<std::shared_ptr<ObjectSpaceObject>>& GetLooseObjects() const { return looseObjects_; }
    const std::vector<DependencyOverride>& GetNewDependencyOverrides() const {
        return newDependencyOverrides_;
    }
    const std::vector<ObjectGroup>& GetNewObjectGroups() const { return newObjectGroups_; }

private:
    std::vector<std::shared_ptr<ObjectSpaceObject>> looseObjects_;
    std::vector<DependencyOverride> newDependencyOverrides_;
    std::vector<ObjectGroup> newObjectGroups_;
    // Between WriteContent and WriteSettled: the group the loose objects
    // were written as (no reference when there was none to write), and the
    // groups WriteContent gave a reference.
    bool contentWritten_ = false;
    ObjectGroup writtenLoose_;
    std::vector<size_t> writtenGroups_;
};

// The nearest base (from the revision's own base on) whose rid is `rid`.
std::shared_ptr<RevisionManifest> revision_find_base(const RevisionManifest& revision, const UUIDex& rid);
bool revision_has_base(const RevisionManifest& revision, const UUIDex& rid);
// Throws "Revision Role and Context should be defined" for role 0.
void revision_manifest_validate(RevisionManifest& revision);
void copy_roles_and_contexts(const RevisionManifest& source, RevisionManifest& target);

void insert(RevisionManifest& revision, const std::vector<RootReference>& references);
void insert(RevisionManifest& revision, const std::vector<RoleAndContext>& overrides);
void insert(RevisionManifest& revision, const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects);
void insert_if(RevisionManifest& revision, const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects);
void insert(RevisionManifest& revision, const std::vector<DependencyOverride>& overrides);
void insert(RevisionManifest& revision, ObjectInfoDependencyOverrideData& data);
void insert(RevisionManifest& revision, const std::vector<RevisionManifest::ObjectGroup>& groups);
void insert_copy(RevisionManifest& revision, const std::vector<RevisionManifest::ObjectGroup>& groups);
// A group without reference, with the same override data and a copy of each
// object.
RevisionManifest::ObjectGroup _copy(const RevisionManifest::ObjectGroup& group);

// Conversions between the override data of the file and DependencyOverride.
void _convert(ObjectInfoDependencyOverrideData& data, std::vector<DependencyOverride>& out);
std::vector<DependencyOverride> _convert(ObjectInfoDependencyOverrideData& data);
std::vector<DependencyOverride> _convert(
    const std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data);
std::shared_ptr<ObjectInfoDependencyOverrideData> _convert(const std::vector<DependencyOverride>& overrides);
// Merges the data into one holding all overrides, or none when they hold none.
void _normalize(std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data);

void insert_or_replace(std::vector<DependencyOverride>& overrides, const DependencyOverride& value);
void insert_or_replace(std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                       const std::shared_ptr<ObjectSpaceObject>& object);
void insert(std::vector<RevisionManifest::ObjectGroup>& groups, const RevisionManifest::ObjectGroup& group);

}  // namespace Korvanth::MSONESTORE
