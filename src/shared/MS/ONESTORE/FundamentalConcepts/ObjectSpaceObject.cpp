#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectDeclarationNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectDeclaration.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectPropSet.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Buffer.h"

namespace Korvanth::MSONESTORE {

namespace {

// The storage of the last property list this thread let go of, emptied, for
// the next object it reads: a walk reads and releases objects one after
// another, and each would otherwise allocate and free a list of its own.
// Only a modest one is kept, so that little memory stays held.
constexpr size_t kSpareListMost = 256;
thread_local PropertyList spareList;

PropertyList takeSpareList() {
    PropertyList list;
    list.swap(spareList);
    return list;
}

void keepSpareList(PropertyList& list) {
    list.clear();
    if (list.capacity() <= kSpareListMost && list.capacity() > spareList.capacity()) list.swap(spareList);
    PropertyList().swap(list);
}

// Moves the stream back to where it was when the scope began, also when an
// exception leaves the scope.
class PositionKeeper {
public:
    explicit PositionKeeper(Stream& stream) : stream_(stream), position_(stream.Position()) {}
    ~PositionKeeper() {
        try {
            stream_.Seek(position_, SeekOriginBegin);
        } catch (...) {
        }
    }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    Stream& stream_;
    long long position_;
};

std::vector<unsigned char> bytesOf(MSUTILS::MemoryStream& memory) {
    std::vector<unsigned char> bytes;
    memory.ToArray(bytes);
    return bytes;
}

void writeBytes(Stream& stream, const std::vector<unsigned char>& bytes) {
    if (!bytes.empty()) stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
}

void writeBuffer(Stream& stream, const Buffer& bytes) {
    writeBytes(stream, std::vector<unsigned char>(bytes.bytes(), bytes.bytes() + bytes.size()));
}

// The plain property set inside a decrypted envelope: what follows its
// 18-byte prefix.
Buffer envelopeBody(const Buffer& envelope) {
    if (envelope.size() < kEncryptedEnvelopePrefix)
        throw std::runtime_error("Decrypted object data is shorter than its envelope prefix");
    return Buffer(envelope.substr(kEncryptedEnvelopePrefix));
}

const char* const kReadOnlyIndexes = "\x01\x43\x48\x4d";

// The declarations of tables of contents and older sections: they carry the
// JCID index only (revisions none at all, taking the type of the earlier
// declaration), never the flags that mark an object as shared.
bool declaresIndexOnly(uint32_t fileNodeId) {
    switch (fileNodeId) {
        case FileNodeIDs::ObjectDeclarationWithRefCountFNDX:
        case FileNodeIDs::ObjectDeclarationWithRefCount2FNDX:
        case FileNodeIDs::ObjectRevisionWithRefCountFNDX:
        case FileNodeIDs::ObjectRevisionWithRefCount2FNDX:
        case FileNodeIDs::ObjectDeclarationFileDataWithRefCountFNDX:
            return true;
        default:
            return false;
    }
}

bool isReadOnlyIndex(unsigned index) {
    for (const char* p = kReadOnlyIndexes; *p; ++p)
        if (index == static_cast<unsigned char>(*p)) return true;
    return false;
}

bool isPlainIndex(unsigned index) {
    switch (index) {
        case 7:
        case 8:
        case 11:
        case 12:
        case 13:
        case 14:
        case 17:
        case 18:
        case 20:
        case 25:
        case 34:
        case 35:
        case 36:
        case 44:
        case 48:
        case 49:
        case 53:
        case 55:
        case 56:
        case 59:
        case 60:
        case 61:
        case 68:
        case 70:
        case 71:
            return true;
        default:
            return false;
    }
}

bool isFileDataIndex(unsigned index) {
    return index == 54 || index == 57;
}

}  // namespace

// ---------------------------------------------------------------- ObjectSpaceObject

ObjectSpaceObject::ObjectSpaceObject() = default;
ObjectSpaceObject::~ObjectSpaceObject() = default;

ObjectSpaceObject& ObjectSpaceObject::operator=(const ObjectSpaceObject&) {
    throw std::runtime_error("Dont use this!");
}

bool ObjectSpaceObject::CanEditIDs() const {
    return false;
}
bool ObjectSpaceObject::CanEditProperties() const {
    return false;
}

bool ObjectSpaceObject::IsValid() const {
    return definedByKnownFN_ && static_cast<bool>(oid_.ID());
}

void ObjectSpaceObject::settleIdsSlow() const {
    // Rare (an object's identifiers are resolved once), so one lock serves
    // every object.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    if (!idsPending_.pending.load(std::memory_order_relaxed)) return;
    // Objects are only ever made mutable; the vectors are filled once, here.
    const_cast<ObjectSpaceObject*>(this)->resolvePendingIds();
    const_cast<std::atomic<bool>&>(idsPending_.pending).store(false, std::memory_order_release);
}

void ObjectSpaceObject::DeleteOID(const UUIDex& oid) {
    if (!CanEditIDs()) throw std::runtime_error("Unable to modify object ids");
    if (!CanEditProperties()) throw std::runtime_error("Unable to modify object properties");
    ObjectSpaceObjectFetcher fetcher(*this);
    settleIds();
    remove(properties_, oid);
    std::erase(oids_, oid);
}

void ObjectSpaceObject::RebuildOIDs(std::function<UUIDex(const UUIDex&)> fn) {
    if (!CanEditIDs()) throw std::runtime_error("Unable to modify object ids");
    ObjectSpaceObjectFetcher fetcher(*this);
    settleIds();
    ids_rebuild(oid_, oids_, properties_, fn);
}

std::shared_ptr<ObjectDeclaration2Body> ObjectSpaceObject::GetObjectDeclaration2Body(
    std::shared_ptr<GlobalIdentificationTable> table) {
    auto body = std::make_shared<ObjectDeclaration2Body>();
    body->oid = table->CreateCompactID(oid_);
    body->jcid = jcid_;
    settleIds();
    body->fHasOidReferences = !oids_.empty();
    body->fHasOsidReferences = !osids_.empty();
    return body;
}

std::shared_ptr<FileNode> ObjectSpaceObject::GetReadOnlyObjectFn(
    std::shared_ptr<GlobalIdentificationTable> table) {
    if (refCount_ < 256) {
        auto node = std::make_shared<ReadOnlyObjectDeclaration2RefCountFND>();
        node->declaration().body = *GetObjectDeclaration2Body(table);
        node->declaration().cRef = static_cast<uint8_t>(refCount_);
        return node;
    }
    auto node = std::make_shared<ReadOnlyObjectDeclaration2LargeRefCountFND>();
    node->declaration().body = *GetObjectDeclaration2Body(table);
    node->declaration().cRef = refCount_;
    return node;
}

std::shared_ptr<FileNode> ObjectSpaceObject::GetObjectFn(std::shared_ptr<GlobalIdentificationTable> table) {
    if (refCount_ < 256) {
        auto node = std::make_shared<ObjectDeclaration2RefCountFND>();
        node->body = *GetObjectDeclaration2Body(table);
        node->cRef = static_cast<uint8_t>(refCount_);
        return node;
    }
    auto node = std::make_shared<ObjectDeclaration2LargeRefCountFND>();
    node->body = *GetObjectDeclaration2Body(table);
    node->cRef = refCount_;
    return node;
}

std::shared_ptr<FileNode> ObjectSpaceObject::GetFileRefFn(std::shared_ptr<GlobalIdentificationTable> table) {
    auto fill = [&](FileRefObjectSpaceObjectFileNode& node) {
        node.oid = table->CreateCompactID(oid_);
        node.jcid = jcid_;
        node.SetAdditionalProperties(additionalProperties_);
    };
    if (refCount_ < 256) {
        auto node = std::make_shared<ObjectDeclarationFileData3RefCountFND>();
        fill(*node);
        node->cRef = static_cast<uint8_t>(refCount_);
        return node;
    }
    auto node = std::make_shared<ObjectDeclarationFileData3LargeRefCountFND>();
    fill(*node);
    node->cRef = refCount_;
    return node;
}

std::shared_ptr<FileNode> ObjectSpaceObject::GetTocFn(std::shared_ptr<GlobalIdentificationTable> table) {
    settleIds();
    const bool oidRefs = !oids_.empty();
    const bool osidRefs = !osids_.empty();
    if (isNew_) {
        ObjectDeclarationWithRefCountBody body;
        body.oid = table->CreateCompactID(oid_);
        body.jci = jcid_.GetIndex();
        body.fHasOidReferences = oidRefs;
        body.fHasOsidReferences = osidRefs;
        if (refCount_ < 64) {
            auto node = std::make_shared<ObjectDeclarationWithRefCountFNDX>();
            node->body = body;
            node->cRef = static_cast<uint8_t>(refCount_);
            return node;
        }
        auto node = std::make_shared<ObjectDeclarationWithRefCount2FNDX>();
        node->body = body;
        node->cRef = refCount_;
        return node;
    }
    if (refCount_ < 64) {
        auto node = std::make_shared<ObjectRevisionWithRefCountFNDX>();
        node->oid = table->CreateCompactID(oid_);
        node->fHasOidReferences = oidRefs;
        node->fHasOsidReferences = osidRefs;
        node->cRef = static_cast<uint8_t>(refCount_);
        return node;
    }
    auto node = std::make_shared<ObjectRevisionWithRefCount2FNDX>();
    node->oid = table->CreateCompactID(oid_);
    node->fHasOidReferences = oidRefs;
    node->fHasOsidReferences = osidRefs;
    node->cRef = refCount_;
    return node;
}

std::shared_ptr<FileNode> ObjectSpaceObject::GetFileNode(std::shared_ptr<GlobalIdentificationTable> table,
                                                         Stream& file) {
    auto* store = dynamic_cast<StreamOS*>(&file);
    if (!store) throw std::runtime_error("Object nodes are written into a revision store only");
    if (!store->header()->isSection2010()) {
        jcid_.SetIsPropertySet(true);
        return GetTocFn(table);
    }

    // A copy keeps the JCID its source was declared with: the source file
    // decided which objects are shared, and re-deciding it by index would
    // change objects that were plain in the source (0x00020001 among them).
    if (keepsDeclaredJcid_) {
        if (jcid_.GetIsFileData()) return GetFileRefFn(table);
        if (jcid_.GetIsReadonly()) return GetReadOnlyObjectFn(table);
        return GetObjectFn(table);
    }

    jcid_.SetIsPropertySet(true);
    const unsigned index = jcid_.GetIndex();
    enum { ReadOnly, Plain, FileData } kind;
    if (isReadOnlyIndex(index))
        kind = ReadOnly;
    else if (isPlainIndex(index))
        kind = Plain;
    else if (isFileDataIndex(index))
        kind = FileData;
    else
        kind = jcid_.GetIsFileData() ? FileData : (jcid_.GetIsReadonly() ? ReadOnly : Plain);

    switch (kind) {
        case ReadOnly:
            jcid_.SetIsReadonly(true);
            return GetReadOnlyObjectFn(table);
        case FileData:
            jcid_.SetIsPropertySet(false);
            jcid_.SetIsFileData(true);
            return GetFileRefFn(table);
        case Plain:
        default:
            return GetObjectFn(table);
    }
}

// ---------------------------------------------------------------- ObjectSpaceObjectExisting

ObjectSpaceObjectExisting::ObjectSpaceObjectExisting(StreamOS& stream,
                                                     std::shared_ptr<GlobalIdentificationTable> table,
                                                     const ObjectSpaceObjectFileNode& node)
    : stream_(stream), table_(std::move(table)) {
    jcid_ = node.GetJCID();
    oid_ = node.GetOID();
    refCount_ = node.GetRefCount();
    definedByKnownFN_ = node.GetKnownFileNodeType();
    jcidMarksSharing_ = !declaresIndexOnly(node.GetFileNodeId());
    // Index-only declarations leave the flags unknown; the writer's rule
    // decides them when such an object is written again.
    keepsDeclaredJcid_ = jcidMarksSharing_;
    additionalProperties_ = node.GetAdditionalProperties();
    propSetRef_ = node.GetPropSetRef();
    ReadIDs();
}

ObjectSpaceObjectExisting::ObjectSpaceObjectExisting(StreamOS& stream,
                                                     std::shared_ptr<GlobalIdentificationTable> table,
                                                     const DeclarationFields& fields,
                                                     std::shared_ptr<FileNodeChunkReference> propSet)
    : stream_(stream), table_(std::move(table)), propSetRef_(std::move(propSet)) {
    jcid_ = fields.jcid;
    oid_ = fields.oid;
    refCount_ = fields.refCount;
    // Only known declarations of 2010 sections are read in place: they name
    // the JCID with its flags.
    definedByKnownFN_ = true;
    jcidMarksSharing_ = !declaresIndexOnly(fields.fileNodeId);
    keepsDeclaredJcid_ = jcidMarksSharing_;
    if (fields.fileDataReference || fields.extension)
        file_data_additional_properties(fields.fileDataReference, fields.fileDataReferenceBytes,
                                        fields.extension, fields.extensionBytes, additionalProperties_,
                                        nullptr);
    ReadIDs();
}

void ObjectSpaceObjectExisting::ReadIDs() {
    if (!propSetRef_) return;

    // A reference within the bytes held in memory lies within the file: the
    // file's length is asked only for one that does not.
    InPlaceBytes* in = stream_.inPlace();
    const uint64_t position = propSetRef_->GetPosition();
    const uint64_t size = propSetRef_->GetSize();
    if (!in || position > in->size || size > in->size - position) {
        const uint64_t length = static_cast<uint64_t>(stream_.Length());
        if (position > length || size > length - position)
            throw std::runtime_error("Property set reference lies outside the file");
    }

    // A store held in memory is decoded where its bytes lie, through a view
    // of its own: the store's position does not move.
    // Their identifiers are only found and checked here; they are resolved
    // when asked for, or as the properties are read, without vectors of
    // their own. Identifiers naming an index the table lacks are resolved
    // at once, so that what is wrong is reported now, as it always was.
    if (in) {
        InPlaceBytes view{in->data, in->size, static_cast<size_t>(propSetRef_->GetPosition()), in->fetcher};
        StoredIdStreams stored;
        if (object_space_object_locate_ids(view, table_.get(), stored)) {
            std::copy(std::begin(stored.at), std::end(stored.at), storedIdsAt_);
            std::copy(std::begin(stored.count), std::end(stored.count), storedIdCounts_);
            idsPending_.pending.store(true, std::memory_order_release);
        } else {
            view.position = static_cast<size_t>(propSetRef_->GetPosition());
            object_space_object_read_id_values(view, table_, oids_, osids_, contextIds_);
        }
        sizeIDs_ = static_cast<int64_t>(view.position - propSetRef_->GetPosition());
        return;
    }
    PositionKeeper keeper(stream_);
    stream_.Seek(static_cast<long long>(propSetRef_->GetPosition()), SeekOriginBegin);
    object_space_object_read_id_values(stream_, table_, oids_, osids_, contextIds_);
    sizeIDs_ = stream_.Position() - static_cast<long long>(propSetRef_->GetPosition());
}

void ObjectSpaceObjectExisting::resolvePendingIds() {
    // The streams were checked when the object was made: read again they
    // hold what they held then.
    InPlaceBytes* in = stream_.inPlace();
    const uint64_t position = propSetRef_->GetPosition();
    if (in && position <= in->size) {
        InPlaceBytes view{in->data, in->size, static_cast<size_t>(position), in->fetcher};
        object_space_object_read_id_values(view, table_, oids_, osids_, contextIds_);
        return;
    }
    PositionKeeper keeper(stream_);
    stream_.Seek(static_cast<long long>(position), SeekOriginBegin);
    object_space_object_read_id_values(stream_, table_, oids_, osids_, contextIds_);
}

ObjectSpaceObjectExisting::~ObjectSpaceObjectExisting() = default;

void ObjectSpaceObjectExisting::ReadProperties() {
    if (!propSetRef_) {
        hasProperties_ = true;
        return;
    }
    if (hasProperties_) return;
    auto context = stream_.securityContext();
    if (encryptionData_ && !context) throw LockedError("Unable to read properties while section locked");

    const uint64_t start = propSetRef_->GetPosition() + static_cast<uint64_t>(sizeIDs_);
    InPlaceBytes* in = stream_.inPlace();
    if (in && !context && start <= in->size) {
        InPlaceBytes view{in->data, in->size, static_cast<size_t>(start), in->fetcher};
        // Read into a list of its own, so that a read that fails leaves the
        // object's list as it was.
        PropertyList list = takeSpareList();
        // Identifiers still waiting are resolved from their stored words as
        // the properties take them.
        if (idsPending_.pending.load(std::memory_order_acquire)) {
            const auto words = [&](int which) { return in->data + static_cast<size_t>(storedIdsAt_[which]); };
            ObjectSpaceObjectStreamReader3 oids(words(0), storedIdCounts_[0], table_.get()),
                osids(words(1), storedIdCounts_[1], table_.get()),
                contextIds(words(2), storedIdCounts_[2], table_.get());
            PropertySet::ReadList(list, view, oids, osids, contextIds);
        } else {
            ObjectSpaceObjectStreamReader2 oids(GetOIDs()), osids(GetOSIDs()), contextIds(GetContextIDs());
            PropertySet::ReadList(list, view, oids, osids, contextIds);
        }
        properties_.swap(list);
        sizeProps_ = static_cast<int64_t>(view.position - start);
        hasProperties_ = true;
        return;
    }
    ObjectSpaceObjectPropSet block;
    {
        PositionKeeper keeper(stream_);
        stream_.Seek(static_cast<long long>(propSetRef_->GetPosition()) + sizeIDs_, SeekOriginBegin);
        ObjectSpaceObjectStreamReader2 oids(GetOIDs()), osids(GetOSIDs()), contextIds(GetContextIDs());
        block.ReadProps(stream_, table_, context, oids, osids, contextIds);
    }
    properties_ = block.TakeProperties();
    sizeProps_ = block.GetSizeProps();
    hasProperties_ = true;
}

uint32_t ObjectSpaceObjectExisting::WriteProperties(Stream&, std::shared_ptr<GlobalIdentificationTable>,
                                                    std::shared_ptr<ISecurityContext>) {
    return 0;
}

uint32_t ObjectSpaceObjectExisting::CopyTo(Stream& stream) {
    if (!propSetRef_) return 0;
    stream_.Seek(static_cast<long long>(propSetRef_->GetPosition()), SeekOriginBegin);
    return object_space_object_copy(stream_, stream, encryptionData_ != nullptr);
}

uint32_t ObjectSpaceObjectExisting::CopyIDs(Stream& stream) {
    if (!propSetRef_) return 0;
    stream_.Seek(static_cast<long long>(propSetRef_->GetPosition()), SeekOriginBegin);
    return object_space_object_copy_ids(stream_, stream);
}

uint32_t ObjectSpaceObjectExisting::CopyDta(Stream& stream) {
    if (!propSetRef_) return 0;
    const bool encrypted = encryptionData_ != nullptr;
    if (&stream == static_cast<Stream*>(&stream_)) {
        // Reading and writing the same stream would interleave: take the
        // body aside first, then append it where the caller was.
        const long long position = stream_.Position();
        MSUTILS::MemoryStream memory;
        CopyDta(memory);
        stream_.Seek(position, SeekOriginBegin);
        const auto bytes = bytesOf(memory);
        writeBytes(stream_, bytes);
        return static_cast<uint32_t>(bytes.size());
    }
    if (sizeIDs_ >= 0) {
        stream_.Seek(static_cast<long long>(propSetRef_->GetPosition()) + sizeIDs_, SeekOriginBegin);
    } else {
        stream_.Seek(static_cast<long long>(propSetRef_->GetPosition()), SeekOriginBegin);
        object_space_object_skip_ids(stream_);
    }
    return object_space_object_copy_data(stream_, stream, encrypted);
}

std::shared_ptr<ObjectSpaceObject> ObjectSpaceObjectExisting::Copy() {
    return nullptr;
}

void ObjectSpaceObjectExisting::ClearProperties() {
    // The list's storage goes too: kept, it would lie unused until the
    // object dies; the next object this thread reads reuses it.
    keepSpareList(properties_);
    hasProperties_ = false;
}

// ---------------------------------------------------------------- objects made in memory

ObjectSpaceObjectNew::ObjectSpaceObjectNew() {
    isNew_ = true;
}

ObjectSpaceObjectNewWithProps::ObjectSpaceObjectNewWithProps(
    const UUIDex& oid, const JCID& jcid, const uint32_t& refCount, const PropertyList& properties,
    const std::map<std::string, std::vector<unsigned char>>& additionalProperties) {
    oid_ = oid;
    jcid_ = jcid;
    refCount_ = refCount;
    properties_ = properties;
    additionalProperties_ = additionalProperties;
    property_id_list_get_ids(properties_, oids_, osids_, contextIds_);
}

ObjectSpaceObjectNewWithProps::~ObjectSpaceObjectNewWithProps() = default;

uint32_t ObjectSpaceObjectNewWithProps::WriteProperties(Stream& stream,
                                                        std::shared_ptr<GlobalIdentificationTable> table,
                                                        std::shared_ptr<ISecurityContext> context) {
    ObjectSpaceObjectPropSet block(properties_, table);
    return block.Write(stream, table, context);
}

std::shared_ptr<ObjectSpaceObject> ObjectSpaceObjectNewWithProps::Copy() {
    auto result = std::make_shared<ObjectSpaceObjectNewWithProps>(oid_, jcid_, refCount_, properties_,
                                                                  additionalProperties_);
    result->SetJCIDMarksSharing(jcidMarksSharing_);
    result->SetKeepsDeclaredJCID(keepsDeclaredJcid_);
    return result;
}

ObjectSpaceObjectNewWithData::ObjectSpaceObjectNewWithData(UUIDex oid, JCID jcid, uint32_t refCount,
                                                           const std::vector<unsigned char>& block,
                                                           const std::vector<UUIDex>& oids,
                                                           const std::vector<UUIDex>& osids,
                                                           const std::vector<UUIDex>& contextIds)
    : block_(block) {
    oid_ = oid;
    jcid_ = jcid;
    refCount_ = refCount;
    oids_ = oids;
    osids_ = osids;
    contextIds_ = contextIds;
}

ObjectSpaceObjectNewWithData::~ObjectSpaceObjectNewWithData() = default;

uint32_t ObjectSpaceObjectNewWithData::WriteProperties(Stream& stream,
                                                       std::shared_ptr<GlobalIdentificationTable> table,
                                                       std::shared_ptr<ISecurityContext>) {
    MSUTILS::MemoryStream source(block_, FileOpenModeRead);
    ObjectSpaceObjectStream oldOids, oldOsids, oldContextIds;
    object_space_object_read_ids(source, std::make_shared<GlobalIdentificationTableStub>(), oldOids, oldOsids,
                                 oldContextIds);
    const auto sizeIDs = static_cast<size_t>(source.Position());
    if (oldOids.GetBody().size() != oids_.size())
        throw std::runtime_error("Wrong number of oids in ObjectSpaceObjectNewWithData when writing");
    if (oldOsids.GetBody().size() != osids_.size())
        throw std::runtime_error("Wrong number of osids in ObjectSpaceObjectNewWithData when writing");
    if (oldContextIds.GetBody().size() != contextIds_.size())
        throw std::runtime_error("Wrong number of cids in ObjectSpaceObjectNewWithData when writing");

    // The new ID streams replace the stored ones; the body (plain or
    // encrypted) is kept byte for byte.
    MSUTILS::MemoryStream ids;
    object_space_object_write_ids(ids, table, oids_, osids_, contextIds_);
    std::vector<unsigned char> bytes = bytesOf(ids);
    bytes.insert(bytes.end(), block_.begin() + static_cast<std::ptrdiff_t>(sizeIDs), block_.end());
    writeBytes(stream, bytes);
    return static_cast<uint32_t>(bytes.size());
}

std::shared_ptr<ObjectSpaceObject> ObjectSpaceObjectNewWithData::Copy() {
    auto result = std::make_shared<ObjectSpaceObjectNewWithData>(oid_, jcid_, refCount_, block_, oids_,
                                                                 osids_, contextIds_);
    result->SetJCIDMarksSharing(jcidMarksSharing_);
    result->SetKeepsDeclaredJCID(keepsDeclaredJcid_);
    return result;
}

ObjectSpaceObjectNewCopy::ObjectSpaceObjectNewCopy(std::shared_ptr<ObjectSpaceObject> source,
                                                   const UUIDex& oid,
                                                   std::shared_ptr<EncryptionData> targetEncryption,
                                                   std::shared_ptr<ISecurityContext> sourceContext)
    : source_(std::move(source)), sourceContext_(std::move(sourceContext)) {
    if (!source_) throw std::runtime_error("Unable to copy a missing object");
    oid_ = oid;
    jcid_ = source_->GetJCID();
    jcidMarksSharing_ = source_->GetJCIDMarksSharing();
    keepsDeclaredJcid_ = source_->GetKeepsDeclaredJCID();
    refCount_ = source_->GetRefCount();
    dataSignatureGroup_ = source_->GetDataSignatureGroup();
    additionalProperties_ = source_->GetAdditionalProperties();
    oids_ = source_->GetOIDs();
    osids_ = source_->GetOSIDs();
    contextIds_ = source_->GetContextIDs();
    encryptionData_ = std::move(targetEncryption);
}

ObjectSpaceObjectNewCopy::~ObjectSpaceObjectNewCopy() = default;

void ObjectSpaceObjectNewCopy::ReadProperties() {
    ObjectSpaceObjectFetcher fetcher(*source_);
    properties_ = source_->GetProperties();
    hasProperties_ = true;
}

void ObjectSpaceObjectNewCopy::ClearProperties() {
    properties_.clear();
    hasProperties_ = false;
}

uint32_t ObjectSpaceObjectNewCopy::WriteProperties(Stream& stream,
                                                   std::shared_ptr<GlobalIdentificationTable> table,
                                                   std::shared_ptr<ISecurityContext> context) {
    const long long start = stream.Position();
    object_space_object_write_ids(stream, table, oids_, osids_, contextIds_);
    const bool sourceEncrypted = source_->GetEncryptionData() != nullptr;
    const bool targetEncrypted = encryptionData_ != nullptr;

    auto sourceBody = [&]() {
        MSUTILS::MemoryStream memory;
        source_->CopyDta(memory);
        const auto bytes = bytesOf(memory);
        return Buffer(bytes);
    };
    auto writeEncrypted = [&](const Buffer& ciphertext) {
        writeUInt32LE(stream, static_cast<uint32_t>(ciphertext.size()));
        writeBuffer(stream, ciphertext);
    };

    if (!sourceEncrypted && !targetEncrypted) {
        source_->CopyDta(stream);
    } else if (!sourceEncrypted) {
        if (!context) throw std::runtime_error("Encrypting object data needs the target's security context");
        writeEncrypted(context->Encrypt(sourceBody()));
    } else if (!targetEncrypted) {
        if (!sourceContext_)
            throw std::runtime_error("Decrypting object data needs the source's security context");
        writeBuffer(stream, envelopeBody(sourceContext_->Decrypt(sourceBody())));
    } else if (sourceContext_ == context) {
        writeEncrypted(sourceBody());
    } else {
        // Only one of the two keys at hand cannot turn one ciphertext into
        // the other; writing nothing would leave a block without body.
        if (!sourceContext_ || !context)
            throw std::runtime_error("Re-encrypting object data needs the security contexts of both stores");
        writeEncrypted(context->Encrypt(envelopeBody(sourceContext_->Decrypt(sourceBody()))));
    }
    return static_cast<uint32_t>(stream.Position() - start);
}

// ---------------------------------------------------------------- helpers

ObjectSpaceObjectFetcher::ObjectSpaceObjectFetcher(ObjectSpaceObject& object) : object_(object) {
    if (!object_.HasProperties()) {
        object_.ReadProperties();
        release_ = true;
    }
}

ObjectSpaceObjectFetcher::~ObjectSpaceObjectFetcher() {
    if (release_) object_.ClearProperties();
}

void object_space_object_copy_data(ObjectSpaceObject& object, std::vector<unsigned char>& out) {
    MSUTILS::MemoryStream memory;
    object.CopyTo(memory);
    memory.ToArray(out);
}

std::shared_ptr<ObjectSpaceObject> find_object(const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                                               const UUIDex& oid) {
    for (const auto& object : objects)
        if (object && object->GetOID() == oid) return object;
    return nullptr;
}

bool contains_oid(ObjectSpaceObject& object, const UUIDex& oid) {
    for (const auto& id : object.GetOIDs())
        if (id == oid) return true;
    return false;
}

bool is_multi_refs(const ObjectSpaceObject& object) {
    const JCID& jcid = object.GetJCID();
    if (jcid.GetIsReadonly() || jcid.GetIsFileData()) return true;
    // Older sections share styles and the like without marking them: each
    // such object declares as many references as it has parents.
    return !object.GetJCIDMarksSharing() && object.GetRefCount() > 1;
}

}  // namespace Korvanth::MSONESTORE
