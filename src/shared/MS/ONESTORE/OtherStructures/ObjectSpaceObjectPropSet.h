#pragma once
// The property block of one object ([MS-ONESTORE] ObjectSpaceObjectPropSet):
// the three ID streams, then the property set, plain in an unprotected store
// and encrypted with the store's security context in a protected one (a
// 4-byte length and the ciphertext of an envelope whose first 18 bytes are
// a GUID and a padding count).

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

namespace Korvanth::MSONESTORE {

class ISecurityContext;

// Bytes ahead of the property set in a decrypted envelope: a 16-byte GUID
// and a 16-bit padding count.
inline constexpr uint32_t kEncryptedEnvelopePrefix = 18;

class ObjectSpaceObjectPropSet {
public:
    ObjectSpaceObjectPropSet();
    ObjectSpaceObjectPropSet(const PropertyList& properties,
                             std::shared_ptr<GlobalIdentificationTable> table);
    ~ObjectSpaceObjectPropSet();

    // The body becomes a set of the list and the list's identifiers are
    // appended to the three streams; meant for a new block.
    void SetProperties(const PropertyList& properties, std::shared_ptr<GlobalIdentificationTable> table);

    // ReadIDs, then ReadProps.
    void Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
              std::shared_ptr<ISecurityContext> context);
    // Reads the ID streams at the stream's position and records their size.
    void ReadIDs(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                 std::shared_ptr<ISecurityContext> context);
    // Reads the body at the stream's position (decrypting it when a context
    // is given), with readers over the block's own ID streams or with the
    // given readers. An encrypted length past the end of the stream, or an
    // envelope shorter than its prefix, throws std::runtime_error.
    void ReadProps(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                   std::shared_ptr<ISecurityContext> context);
    void ReadProps(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                   std::shared_ptr<ISecurityContext> context, ObjectSpaceObjectStreamReader& oids,
                   ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds);
    // Writes the ID streams and the body (encrypted when a context is given);
    // returns the bytes written. The table is not consulted: the streams
    // already hold the CompactIDs SetProperties made.
    uint32_t Write(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                   std::shared_ptr<ISecurityContext> context) const;

    const ObjectSpaceObjectStream& GetOIDs() const { return oids_; }
    const ObjectSpaceObjectStream& GetOSIDs() const { return osids_; }
    const ObjectSpaceObjectStream& GetContextIDs() const { return contextIds_; }
    const PropertySet& GetBody() const { return body_; }
    const PropertyList& GetProperties() const { return body_.GetProperties(); }
    // Hands the properties over, leaving the block without them.
    PropertyList TakeProperties() { return std::move(body_.GetPropertiesMutable()); }
    // Sizes as read; -1 until read.
    int64_t GetSizeIDs() const { return sizeIDs_; }
    int64_t GetSizeProps() const { return sizeProps_; }

private:
    ObjectSpaceObjectStream oids_;
    ObjectSpaceObjectStream osids_;
    ObjectSpaceObjectStream contextIds_;
    PropertySet body_;
    int64_t sizeIDs_ = -1;
    int64_t sizeProps_ = -1;
};

// Size of the stored block at the stream's position, measured without
// decoding values or resolving identifiers. Throws std::runtime_error
// "ObjectSpaceObjectPropSet size and file seek mismatch" when the stream did
// not move by that size.
uint32_t object_space_object_read_size(Stream& stream, bool encrypted);
// Copies the stored block at src's position to dst byte for byte.
uint32_t object_space_object_copy(Stream& src, Stream& dst, bool encrypted);
// Copies the body at src's position: the property set, or for an encrypted
// body the ciphertext without its length field.
uint32_t object_space_object_copy_data(Stream& src, Stream& dst, bool encrypted);

void object_space_object_prop_set_read_data(ObjectSpaceObjectPropSet& block,
                                            const std::vector<unsigned char>& bytes,
                                            std::shared_ptr<GlobalIdentificationTable> table,
                                            std::shared_ptr<ISecurityContext> context);
std::vector<unsigned char> object_space_object_prop_set_get_data(
    ObjectSpaceObjectPropSet& block, std::shared_ptr<GlobalIdentificationTable> table,
    std::shared_ptr<ISecurityContext> context);

}  // namespace Korvanth::MSONESTORE
