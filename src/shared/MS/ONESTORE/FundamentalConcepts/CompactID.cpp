#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"

namespace Korvanth::MSONESTORE {

CompactID::CompactID(std::shared_ptr<GlobalIdentificationTable> table)
    : empty_(false), table_(std::move(table)) {}

CompactID::CompactID(const UUIDex& id)
    : n_(static_cast<uint16_t>(id.N() > 0xFFFF ? 0xFFFF : id.N())), guid_(id.ID()), empty_(false) {}

void CompactID::Read(Stream& stream) {
    SetValue(StreamBytes::readU32(stream));
}

void CompactID::SetValue(uint32_t value) {
    n_ = static_cast<uint16_t>(value & 0xFF);
    guidIndex_ = value >> 8;
    if (table_) guid_ = table_->ResolveGuid(*this).ID();
    empty_ = false;
}

uint32_t CompactID::GetValue() const {
    return n_ == 0 ? 0 : (uint32_t(n_) | guidIndex_ << 8);
}

void CompactID::Write(Stream& stream) const {
    if (n_ > 255)
        throw std::runtime_error(
            "Trying to write CompactID.N that is more that Byte. This will corrupt the file");
    if (guidIndex_ > MAX_GUID_INDEX) throw std::runtime_error("CompactID index does not fit 24 bits");
    StreamBytes::writeUInt(stream, GetValue(), 4);
}

}  // namespace Korvanth::MSONESTORE
