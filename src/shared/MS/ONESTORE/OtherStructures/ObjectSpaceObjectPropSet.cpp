#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectPropSet.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyReadContext.h"
#include "shared/MS/ONESTORE/OtherStructures/StreamCopy.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

// Reads the length of an encrypted body and checks that the ciphertext lies
// inside the stream; leaves the context before the ciphertext.
uint32_t readEncryptedLength(PropertyReadContext& ctx) {
    const uint32_t length = ctx.readU32();
    if (length > Limits::MAX_ENCRYPTED_PROPERTY_LENGTH || length > ctx.remaining())
        throw DamagedFileError("Encrypted property data runs past the end of the stream");
    return length;
}

}  // namespace

ObjectSpaceObjectPropSet::ObjectSpaceObjectPropSet() = default;

ObjectSpaceObjectPropSet::ObjectSpaceObjectPropSet(const PropertyList& properties,
                                                   std::shared_ptr<GlobalIdentificationTable> table) {
    SetProperties(properties, std::move(table));
}

ObjectSpaceObjectPropSet::~ObjectSpaceObjectPropSet() = default;

void ObjectSpaceObjectPropSet::SetProperties(const PropertyList& properties,
                                             std::shared_ptr<GlobalIdentificationTable> table) {
    body_ = PropertySet(properties);
    property_id_list_get_compact_ids(properties, table, &oids_, &osids_, &contextIds_);
}

void ObjectSpaceObjectPropSet::Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                    std::shared_ptr<ISecurityContext> context) {
    ReadIDs(stream, table, context);
    ReadProps(stream, table, context);
}

void ObjectSpaceObjectPropSet::ReadIDs(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                       std::shared_ptr<ISecurityContext>) {
    // Streams the block does not have stay empty.
    oids_ = ObjectSpaceObjectStream();
    osids_ = ObjectSpaceObjectStream();
    contextIds_ = ObjectSpaceObjectStream();
    const long long start = stream.Position();
    object_space_object_read_ids(stream, std::move(table), oids_, osids_, contextIds_);
    sizeIDs_ = stream.Position() - start;
}

void ObjectSpaceObjectPropSet::ReadProps(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                         std::shared_ptr<ISecurityContext> context) {
    ObjectSpaceObjectStreamReader1 oids(oids_, table);
    ObjectSpaceObjectStreamReader1 osids(osids_, table);
    ObjectSpaceObjectStreamReader1 contextIds(contextIds_, table);
    ReadProps(stream, table, std::move(context), oids, osids, contextIds);
}

void ObjectSpaceObjectPropSet::ReadProps(Stream& stream, std::shared_ptr<GlobalIdentificationTable>,
                                         std::shared_ptr<ISecurityContext> context,
                                         ObjectSpaceObjectStreamReader& oids,
                                         ObjectSpaceObjectStreamReader& osids,
                                         ObjectSpaceObjectStreamReader& contextIds) {
    body_ = PropertySet();
    if (!context) {
        const long long start = stream.Position();
        body_.Read(stream, oids, osids, contextIds);
        sizeProps_ = stream.Position() - start;
        return;
    }
    PropertyReadContext ctx(stream);
    const uint32_t length = readEncryptedLength(ctx);
    std::vector<unsigned char> ciphertext;
    ctx.readBytes(ciphertext, length);
    const Buffer envelope = context->Decrypt(Buffer(ciphertext));
    if (envelope.size() < kEncryptedEnvelopePrefix)
        throw std::runtime_error("Encrypted property data is shorter than its envelope");
    // The padding after the set is left unread.
    std::vector<unsigned char> plain(envelope.bytes() + kEncryptedEnvelopePrefix,
                                     envelope.bytes() + envelope.size());
    MSUTILS::MemoryStream body(plain, FileOpenModeRead);
    body_.Read(body, oids, osids, contextIds);
    sizeProps_ = body.Position();
}

uint32_t ObjectSpaceObjectPropSet::Write(Stream& stream, std::shared_ptr<GlobalIdentificationTable>,
                                         std::shared_ptr<ISecurityContext> context) const {
    const long long start = stream.Position();
    MSUTILS::MemoryStream bodyStream;
    body_.Write(bodyStream);
    std::vector<unsigned char> body;
    bodyStream.ToArray(body);
    object_space_object_write_ids(stream, oids_, osids_, contextIds_);
    if (!context) {
        stream.Write(&body, 0, static_cast<int>(body.size()));
    } else {
        const std::vector<unsigned char> ciphertext = context->Encrypt(Buffer(body)).asVector();
        writeUInt32LE(stream, static_cast<uint32_t>(ciphertext.size()));
        stream.Write(&ciphertext, 0, static_cast<int>(ciphertext.size()));
    }
    return static_cast<uint32_t>(stream.Position() - start);
}

uint32_t object_space_object_read_size(Stream& stream, bool encrypted) {
    const long long start = stream.Position();
    {
        auto table = std::make_shared<GlobalIdentificationTableStub>();
        ObjectSpaceObjectStream oids, osids, contextIds;
        object_space_object_read_ids(stream, table, oids, osids, contextIds);
    }
    const long long sizeIDs = stream.Position() - start;
    uint64_t sizeBody = 0;
    if (encrypted) {
        PropertyReadContext ctx(stream);
        const uint32_t length = readEncryptedLength(ctx);
        ctx.skip(length);
        sizeBody = uint64_t{length} + 4;
    } else {
        sizeBody = PropertySet().ReadSize(stream);
    }
    const uint64_t size = static_cast<uint64_t>(sizeIDs) + sizeBody;
    if (static_cast<uint64_t>(stream.Position() - start) != size || size > 0xFFFFFFFFull)
        throw std::runtime_error("ObjectSpaceObjectPropSet size and file seek mismatch");
    return static_cast<uint32_t>(size);
}

uint32_t object_space_object_copy(Stream& src, Stream& dst, bool encrypted) {
    const long long start = src.Position();
    const uint32_t size = object_space_object_read_size(src, encrypted);
    src.Seek(start, SeekOriginBegin);
    stream_copy_bytes(src, dst, size);
    return size;
}

uint32_t object_space_object_copy_data(Stream& src, Stream& dst, bool encrypted) {
    if (encrypted) {
        PropertyReadContext ctx(src);
        const uint32_t length = readEncryptedLength(ctx);
        stream_copy_bytes(src, dst, length);
        return length;
    }
    const long long start = src.Position();
    const uint32_t size = PropertySet().ReadSize(src);
    src.Seek(start, SeekOriginBegin);
    stream_copy_bytes(src, dst, size);
    return size;
}

void object_space_object_prop_set_read_data(ObjectSpaceObjectPropSet& block,
                                            const std::vector<unsigned char>& bytes,
                                            std::shared_ptr<GlobalIdentificationTable> table,
                                            std::shared_ptr<ISecurityContext> context) {
    MSUTILS::MemoryStream stream(bytes, FileOpenModeRead);
    block.Read(stream, std::move(table), std::move(context));
}

std::vector<unsigned char> object_space_object_prop_set_get_data(
    ObjectSpaceObjectPropSet& block, std::shared_ptr<GlobalIdentificationTable> table,
    std::shared_ptr<ISecurityContext> context) {
    if (!table) table = std::make_shared<GlobalIdentificationTable>();
    MSUTILS::MemoryStream stream;
    block.Write(stream, table, std::move(context));
    std::vector<unsigned char> bytes;
    stream.ToArray(bytes);
    return bytes;
}

}  // namespace Korvanth::MSONESTORE
