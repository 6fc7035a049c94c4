#include "shared/MS/ONE/FundamentalConcepts/PropertyConverter.h"

#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

namespace Korvanth::MSONE {

using MSONESTORE::PrtArrayOfPropertyValues;
using MSONESTORE::PrtFourBytesOfLengthFollowedByData;

namespace {

// The property's data bytes: those of its length-prefixed container, or the
// bytes of a fixed-size value.
bool data_bytes(const MSONESTORE::PropertyID& p, std::vector<uint8_t>& out) {
    if (!p.HasValue()) return false;
    if (auto c = p.GetAsDataContainer()) {
        out = c->GetData();
        return true;
    }
    std::vector<unsigned char> bytes;
    p.GetBytesFromPropData(4, bytes);
    out.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

PropertyConverter::PropertyConverter(std::shared_ptr<MSONESTORE::PropertyID> property)
    : property_(std::move(property)) {}

void PropertyConverter::GetAsInkPoints(InkPoints& points) const {
    auto c = property_->GetAsDataContainer();
    if (c) points.Read(c->GetData());
}

void PropertyConverter::SetAsInkPoints(const InkPoints& points) {
    PrtFourBytesOfLengthFollowedByData block(property_->GetValue());
    std::vector<uint8_t> bytes;
    points.GetBytes(bytes);
    block.SetData(std::move(bytes));
    block.SetCB(static_cast<uint32_t>(block.GetData().size()));
    property_->SetAsDataContainer(&block);
}

void PropertyConverter::GetAsNoteTagPropertyStatus(NoteTagPropertyStatus& status) const {
    std::vector<uint8_t> bytes;
    if (data_bytes(*property_, bytes)) status.Read(&bytes);
}

void PropertyConverter::SetAsNoteTagPropertyStatus(const NoteTagPropertyStatus& status) {
    property_->SetAsUInt32(status.GetStoredValue());
}

void PropertyConverter::GetAsNumberListFormat(NumberListFormat& format) const {
    auto c = property_->GetAsDataContainer();
    if (c) format.Read(c.get());
}

void PropertyConverter::SetAsNumberListFormat(const NumberListFormat& format) {
    auto block = format.Write();
    property_->SetAsDataContainer(block.get());
}

void PropertyConverter::GetAsLayoutAlignment(LayoutAlignment& alignment) const {
    std::vector<uint8_t> bytes;
    if (data_bytes(*property_, bytes)) alignment.Read(&bytes);
}

void PropertyConverter::SetAsLayoutAlignment(const LayoutAlignment& alignment) {
    property_->SetAsUInt32(alignment.GetValue());
}

void PropertyConverter::GetAsPrtArrayOfPropertyValues(
    std::shared_ptr<PrtArrayOfPropertyValues>& array) const {
    PrtArrayOfPropertyValues* held = property_->GetAsPropSetContainer();
    if (held == nullptr) return;
    if (!array) array = std::make_shared<PrtArrayOfPropertyValues>();
    array->CopyDataFrom(held);
}

void PropertyConverter::SetAsPrtArrayOfPropertyValues(
    const std::shared_ptr<PrtArrayOfPropertyValues>& array) {
    if (!array) return;
    property_->SetAsPropSetContainer(new PrtArrayOfPropertyValues(*array));
}

}  // namespace Korvanth::MSONE
