#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectDeclaration.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"

namespace Korvanth::MSONESTORE {

void ObjectDeclaration2Body::Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> git) {
    oid = CompactID(std::move(git));
    oid.Read(stream);
    jcid.Read(stream);
    const uint8_t flags = StreamBytes::readU8(stream);
    fHasOidReferences = flags & 1;
    fHasOsidReferences = (flags >> 1) & 1;
}

void ObjectDeclaration2Body::Write(Stream& stream) const {
    oid.Write(stream);
    jcid.Write(stream);
    StreamBytes::writeU8(stream,
                         static_cast<uint8_t>(uint8_t(fHasOsidReferences) << 1 | uint8_t(fHasOidReferences)));
}

void ObjectDeclarationWithRefCountBody::Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> git) {
    oid = CompactID(std::move(git));
    oid.Read(stream);
    const uint32_t word = StreamBytes::readU32(stream);
    jci = static_cast<uint16_t>(word & 0x3FF);
    odcs = static_cast<uint16_t>((word >> 10) & 0xF);
    fHasOidReferences = (word >> 16) & 1;
    fHasOsidReferences = (word >> 17) & 1;
    StreamBytes::readU16(stream);
}

void ObjectDeclarationWithRefCountBody::Write(Stream& stream) const {
    // Wider values would spill into the neighbouring fields of the word.
    if (jci > MAX_JCI) throw std::runtime_error("JCID index does not fit ObjectDeclarationWithRefCountBody");
    if (odcs > MAX_ODCS) throw std::runtime_error("odcs does not fit ObjectDeclarationWithRefCountBody");
    oid.Write(stream);
    const uint32_t word = uint32_t(jci) | uint32_t(odcs) << 10 | uint32_t(fHasOidReferences) << 16 |
                          uint32_t(fHasOsidReferences) << 17;
    StreamBytes::writeUInt(stream, word, 4);
    StreamBytes::writeUInt(stream, 0, 2);
}

}  // namespace Korvanth::MSONESTORE
