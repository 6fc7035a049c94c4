#pragma once
// An object of an object space: its OID and JCID, how many references it
// has, the identifiers its properties point to, and the properties. The
// subclasses differ in where the object comes from, which decides what may
// be changed and what reading costs: one read from a file loads its
// properties only when asked; others are made from a property list or from
// stored property bytes; a copy writes its source into another store.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class EncryptionData;
class FileNode;
class FileNodeChunkReference;
class GlobalIdentificationTable;
class ISecurityContext;
class ObjectDeclaration2Body;
struct DeclarationFields;
class ObjectSpaceObjectFileNode;
class StreamOS;

class ObjectSpaceObject {
public:
    ObjectSpaceObject();
    // Objects are not assigned: "Dont use this!".
    ObjectSpaceObject& operator=(const ObjectSpaceObject&);

    // Whether DeleteOID and RebuildOIDs may change the object.
    virtual bool CanEditIDs() const;
    virtual bool CanEditProperties() const;
    virtual ~ObjectSpaceObject();
    // Whether the property list is loaded.
    virtual bool HasProperties() const = 0;
    virtual void ReadProperties() = 0;
    // Writes the object's property block at the stream's position with the
    // table of the group being written and the target store's security
    // context; returns the bytes written.
    virtual uint32_t WriteProperties(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                     std::shared_ptr<ISecurityContext> context) = 0;
    // Copy the stored block, its ID streams or its body as they are; each
    // returns the bytes copied, 0 when nothing is stored.
    virtual uint32_t CopyTo(Stream& stream) = 0;
    virtual uint32_t CopyIDs(Stream& stream) = 0;
    virtual uint32_t CopyDta(Stream& stream) = 0;
    // An independent object of the same kind, or null for kinds that cannot
    // be copied.
    virtual std::shared_ptr<ObjectSpaceObject> Copy() = 0;
    virtual void ClearProperties() = 0;
    virtual void DeleteOID(const UUIDex& oid);
    virtual void RebuildOIDs(std::function<UUIDex(const UUIDex&)> fn);
    virtual std::shared_ptr<FileNodeChunkReference> GetRefToPropertySet() const = 0;

    const JCID& GetJCID() const { return jcid_; }
    void SetJCID(const JCID& jcid) { jcid_ = jcid; }
    const UUIDex& GetOID() const { return oid_; }
    void SetOID(const UUIDex& oid) { oid_ = oid; }
    const uint32_t& GetRefCount() const { return refCount_; }
    void SetRefCount(const uint32_t& refCount) { refCount_ = refCount; }
    bool GetDefinedByKnownFN() const { return definedByKnownFN_; }
    void SetDefinedByKnownFN(const bool& known) { definedByKnownFN_ = known; }
    const UUIDex& GetDataSignatureGroup() const { return dataSignatureGroup_; }
    void SetDataSignatureGroup(const UUIDex& group) { dataSignatureGroup_ = group; }
    std::shared_ptr<EncryptionData> GetEncryptionData() const { return encryptionData_; }
    void SetEncryptionData(std::shared_ptr<EncryptionData> data) { encryptionData_ = std::move(data); }
    // False for objects read from a file, true for objects made in memory.
    bool IsNew() const { return isNew_; }
    // Whether the object's JCID could say that it is shared (IsReadOnly,
    // IsFileData). Declarations outside 2010 sections name only the JCID
    // index, so there the reference count alone tells that an object has
    // more than one parent. Copies of an object take this over.
    bool GetJCIDMarksSharing() const { return jcidMarksSharing_; }
    void SetJCIDMarksSharing(bool value) { jcidMarksSharing_ = value; }
    // Whether the JCID is one a file declared with its flags (an object read
    // from a store, or a copy of one): written again it keeps those flags,
    // and the read-only rule for new objects does not touch it.
    bool GetKeepsDeclaredJCID() const { return keepsDeclaredJcid_; }
    void SetKeepsDeclaredJCID(bool value) { keepsDeclaredJcid_ = value; }

    const std::vector<UUIDex>& GetOIDs() const {
        settleIds();
        return oids_;
    }
    const std::vector<UUIDex>& GetOSIDs() const {
        settleIds();
        return osids_;
    }
    const std::vector<UUIDex>& GetContextIDs() const {
        settleIds();
        return contextIds_;
    }
    void SetOIDs(const std::vector<UUIDex>& ids) {
        settleIds();
        oids_ = ids;
    }
    void SetOSIDs(const std::vector<UUIDex>& ids) {
        settleIds();
        osids_ = ids;
    }
    void SetContextIDs(const std::vector<UUIDex>& ids) {
        settleIds();
        contextIds_ = ids;
    }

    const PropertyList& GetProperties() const { return properties_; }
    void SetProperties(const PropertyList& properties) { properties_ = properties; }
    void ClearPropertiesInt() { properties_.clear(); }

    const std::map<std::string, std::vector<unsigned char>>& GetAdditionalProperties() const {
        return additionalProperties_;
    }
    void SetAdditionalProperties(const std::map<std::string, std::vector<unsigned char>>& properties) {
        additionalProperties_ = properties;
    }

    // Declared by a known file node and with a non-zero OID GUID.
    bool IsValid() const;

    // The file node that declares (or, outside 2010 sections, revises) the
    // object in the file being written; the object's identifiers receive
    // CompactIDs of `table`.
    std::shared_ptr<FileNode> GetFileNode(std::shared_ptr<GlobalIdentificationTable> table, Stream& file);
    std::shared_ptr<FileNode> GetReadOnlyObjectFn(std::shared_ptr<GlobalIdentificationTable> table);
    std::shared_ptr<FileNode> GetObjectFn(std::shared_ptr<GlobalIdentificationTable> table);
    std::shared_ptr<FileNode> GetFileRefFn(std::shared_ptr<GlobalIdentificationTable> table);
    std::shared_ptr<FileNode> GetTocFn(std::shared_ptr<GlobalIdentificationTable> table);
    std::shared_ptr<ObjectDeclaration2Body> GetObjectDeclaration2Body(
        std::shared_ptr<GlobalIdentificationTable> table);

protected:
    ObjectSpaceObject(const ObjectSpaceObject&) = default;

    // Whether the identifier vectors still wait to be resolved from the
    // store's bytes; a copy takes the state as it is.
    struct PendingIds {
        std::atomic<bool> pending{false};
        PendingIds() = default;
        PendingIds(const PendingIds& other) : pending(other.pending.load(std::memory_order_acquire)) {}
        PendingIds& operator=(const PendingIds& other) {
            pending.store(other.pending.load(std::memory_order_acquire), std::memory_order_release);
            return *this;
        }
    };
    // Resolves the identifier vectors when they still wait; safe from
    // several threads at once.
    void settleIds() const {
        if (idsPending_.pending.load(std::memory_order_acquire)) settleIdsSlow();
    }
    void settleIdsSlow() const;
    // Fills the identifier vectors of an object whose identifiers wait.
    virtual void resolvePendingIds() {}

    JCID jcid_;
    UUIDex oid_;
    uint32_t refCount_ = 0;
    bool definedByKnownFN_ = false;
    UUIDex dataSignatureGroup_;
    std::shared_ptr<EncryptionData> encryptionData_;
    std::vector<UUIDex> oids_;
    std::vector<UUIDex> osids_;
    std::vector<UUIDex> contextIds_;
    PendingIds idsPending_;
    PropertyList properties_;
    std::map<std::string, std::vector<unsigned char>> additionalProperties_;
    bool isNew_ = false;
    bool jcidMarksSharing_ = true;
    bool keepsDeclaredJcid_ = false;
};

// An object read from a store file. Identifiers are resolved when it is made,
// through the table of the group that declared it; properties are read on
// demand. The store must outlive the object.
class ObjectSpaceObjectExisting : public ObjectSpaceObject {
public:
    ObjectSpaceObjectExisting(StreamOS& stream, std::shared_ptr<GlobalIdentificationTable> table,
                              const ObjectSpaceObjectFileNode& node);
    // The same from a declaration read where it lies; `propSet` is the
    // reference its fields hold (null for none), made by the caller so that
    // it may share the object's allocation.
    ObjectSpaceObjectExisting(StreamOS& stream, std::shared_ptr<GlobalIdentificationTable> table,
                              const DeclarationFields& fields,
                              std::shared_ptr<FileNodeChunkReference> propSet);
    ~ObjectSpaceObjectExisting() override;

    bool HasProperties() const override { return hasProperties_; }
    void ReadProperties() override;
    uint32_t WriteProperties(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                             std::shared_ptr<ISecurityContext> context) override;
    uint32_t CopyTo(Stream& stream) override;
    uint32_t CopyIDs(Stream& stream) override;
    uint32_t CopyDta(Stream& stream) override;
    std::shared_ptr<ObjectSpaceObject> Copy() override;
    void ClearProperties() override;
    std::shared_ptr<FileNodeChunkReference> GetRefToPropertySet() const override { return propSetRef_; }

    StreamOS& GetStream() const { return stream_; }
    std::shared_ptr<GlobalIdentificationTable> GetGIT() const { return table_; }

private:
    // Checks the property set's reference and reads the identifiers before it.
    void ReadIDs();
    void resolvePendingIds() override;

    // Where each identifier stream's stored words lie in the file and how
    // many there are (oids, osids, context ids), while the identifiers wait.
    uint64_t storedIdsAt_[3] = {};
    uint32_t storedIdCounts_[3] = {};

    StreamOS& stream_;
    std::shared_ptr<GlobalIdentificationTable> table_;
    std::shared_ptr<FileNodeChunkReference> propSetRef_;
    bool hasProperties_ = false;
    int64_t sizeIDs_ = -1;
    int64_t sizeProps_ = -1;
};

// Objects made in memory: they may change their identifiers and properties.
class ObjectSpaceObjectNew : public ObjectSpaceObject {
public:
    bool CanEditIDs() const override { return true; }
    bool CanEditProperties() const override { return true; }

protected:
    ObjectSpaceObjectNew();
    ObjectSpaceObjectNew(const ObjectSpaceObjectNew&) = default;
};

// An object built from a property list, as the object model creates and
// changes objects; it writes a new property block.
class ObjectSpaceObjectNewWithProps : public ObjectSpaceObjectNew {
public:
    ObjectSpaceObjectNewWithProps(
        const UUIDex& oid, const JCID& jcid, const uint32_t& refCount, const PropertyList& properties,
        const std::map<std::string, std::vector<unsigned char>>& additionalProperties);
    ~ObjectSpaceObjectNewWithProps() override;

    bool HasProperties() const override { return true; }
    void ReadProperties() override {}
    uint32_t WriteProperties(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                             std::shared_ptr<ISecurityContext> context) override;
    uint32_t CopyTo(Stream&) override { return 0; }
    uint32_t CopyIDs(Stream&) override { return 0; }
    uint32_t CopyDta(Stream&) override { return 0; }
    std::shared_ptr<ObjectSpaceObject> Copy() override;
    void ClearProperties() override { ClearPropertiesInt(); }
    std::shared_ptr<FileNodeChunkReference> GetRefToPropertySet() const override { return nullptr; }
};

// An object built from a stored property block given as bytes with its
// identifier lists (converted cell-storage objects); it writes the bytes
// again with identifiers fitted to the target store.
class ObjectSpaceObjectNewWithData : public ObjectSpaceObjectNew {
public:
    ObjectSpaceObjectNewWithData(UUIDex oid, JCID jcid, uint32_t refCount,
                                 const std::vector<unsigned char>& block, const std::vector<UUIDex>& oids,
                                 const std::vector<UUIDex>& osids, const std::vector<UUIDex>& contextIds);
    ~ObjectSpaceObjectNewWithData() override;

    bool HasProperties() const override { return true; }
    void ReadProperties() override {}
    uint32_t WriteProperties(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                             std::shared_ptr<ISecurityContext> context) override;
    uint32_t CopyTo(Stream&) override { return 0; }
    uint32_t CopyIDs(Stream&) override { return 0; }
    uint32_t CopyDta(Stream&) override { return 0; }
    std::shared_ptr<ObjectSpaceObject> Copy() override;
    void ClearProperties() override { ClearPropertiesInt(); }
    std::shared_ptr<FileNodeChunkReference> GetRefToPropertySet() const override { return nullptr; }

    const std::vector<unsigned char>& GetData() const { return block_; }

private:
    std::vector<unsigned char> block_;
};

// A copy of another object under a new OID, for writing into another store;
// it writes the source's stored data, decrypting, encrypting or re-encrypting
// it as the two stores require.
class ObjectSpaceObjectNewCopy : public ObjectSpaceObjectNew {
public:
    ObjectSpaceObjectNewCopy(std::shared_ptr<ObjectSpaceObject> source, const UUIDex& oid,
                             std::shared_ptr<EncryptionData> targetEncryption,
                             std::shared_ptr<ISecurityContext> sourceContext);
    ~ObjectSpaceObjectNewCopy() override;

    bool CanEditProperties() const override { return false; }
    bool HasProperties() const override { return hasProperties_; }
    void ReadProperties() override;
    uint32_t WriteProperties(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                             std::shared_ptr<ISecurityContext> context) override;
    uint32_t CopyTo(Stream& stream) override { return source_->CopyTo(stream); }
    uint32_t CopyIDs(Stream& stream) override { return source_->CopyIDs(stream); }
    uint32_t CopyDta(Stream& stream) override { return source_->CopyDta(stream); }
    std::shared_ptr<ObjectSpaceObject> Copy() override { return nullptr; }
    void ClearProperties() override;
    std::shared_ptr<FileNodeChunkReference> GetRefToPropertySet() const override { return nullptr; }

    std::shared_ptr<ObjectSpaceObject> GetSource() const { return source_; }
    std::shared_ptr<ISecurityContext> GetSourceContext() const { return sourceContext_; }

private:
    std::shared_ptr<ObjectSpaceObject> source_;
    std::shared_ptr<ISecurityContext> sourceContext_;
    bool hasProperties_ = false;
};

// Keeps an object's properties loaded while it lives: reads them when the
// object does not have them and releases them again at the end of the scope.
class ObjectSpaceObjectFetcher {
public:
    explicit ObjectSpaceObjectFetcher(ObjectSpaceObject& object);
    ~ObjectSpaceObjectFetcher();
    ObjectSpaceObjectFetcher(const ObjectSpaceObjectFetcher&) = delete;
    ObjectSpaceObjectFetcher& operator=(const ObjectSpaceObjectFetcher&) = delete;

private:
    ObjectSpaceObject& object_;
    bool release_ = false;
};

// The bytes of the object's CopyTo: the stored property block of an object
// read from a file or of a copy's source; empty for objects built in memory.
void object_space_object_copy_data(ObjectSpaceObject& object, std::vector<unsigned char>& out);
// The first object with the OID, or null.
std::shared_ptr<ObjectSpaceObject> find_object(const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                                               const UUIDex& oid);
bool contains_oid(ObjectSpaceObject& object, const UUIDex& oid);
// Whether the object may have several parents: its JCID is read-only or file
// data, or, where the JCID cannot say so, its reference count is above 1.
bool is_multi_refs(const ObjectSpaceObject& object);

}  // namespace Korvanth::MSONESTORE
