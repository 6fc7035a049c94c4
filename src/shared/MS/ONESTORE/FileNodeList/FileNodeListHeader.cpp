#include "shared/MS/ONESTORE/FileNodeList/FileNodeListHeader.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

FileNodeListHeader::FileNodeListHeader(uint32_t fileNodeListID, uint32_t nFragmentSequence)
    : uintMagic_(MAGIC), fileNodeListID_(fileNodeListID), nFragmentSequence_(nFragmentSequence) {}

FileNodeListHeader::FileNodeListHeader(Stream& stream, bool lenient) {
    Read(stream, lenient);
}

void FileNodeListHeader::Read(Stream& stream, bool lenient) {
    const long long magicOffset = stream.Position();
    uint8_t bytes[SIZE];
    StreamBytes::readExact(stream, bytes, SIZE);
    Read(bytes, static_cast<uint64_t>(magicOffset), lenient);
}

void FileNodeListHeader::Read(const unsigned char* bytes, uint64_t magicOffset, bool lenient) {
    uintMagic_ = loadU64(bytes);
    fileNodeListID_ = loadU32(bytes + 8);
    nFragmentSequence_ = loadU32(bytes + 12);
    if (uintMagic_ != MAGIC) {
        KLOG("re_vivuzodo_zid", 1) << "Wrong uintMagic of FileNodeListHeader at " << magicOffset
                                   << Korvanth::EndL;
        if (!lenient) throw std::runtime_error("Wrong uintMagic of FileNodeListHeader");
    }
    // Real tables of contents use identifiers below the reserved bound
    // (0x0A, 0x0B), and their transaction logs count those lists: this is
    // noted, never refused.
    if (fileNodeListID_ < MIN_LIST_ID)
        KLOG("re_vivuzodo_zid", 1) << "FileNodeListID MUST be equal to or greater than 0x00000010"
                                   << Korvanth::EndL;
}

void FileNodeListHeader::Write(Stream& stream) const {
    StreamBytes::writeUInt(stream, MAGIC, 8);
    StreamBytes::writeUInt(stream, fileNodeListID_, 4);
    StreamBytes::writeUInt(stream, nFragmentSequence_, 4);
}

}  // namespace Korvanth::MSONESTORE
