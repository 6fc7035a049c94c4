#include "shared/MS/ONE/FundamentalConcepts/PropertyConverter.h"

#include <stdexcept>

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
    if (const auto* c = p.GetAsDataView()) {
        const auto bytes = c->View();
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
    std::vector<unsigned char> bytes;
    p.GetBytesFromPropData(4, bytes);
    out.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

PropertyConverter::PropertyConverter(const MSONESTORE::PropertyID& property) : property_(&property) {}

PropertyConverter::PropertyConverter(MSONESTORE::PropertyID& property)
    : property_(&property), target_(&property) {}

MSONESTORE::PropertyID& PropertyConverter::target() {
    if (!target_) throw std::logic_error("A property converter over a read-only property cannot change it");
    return *target_;
}

void PropertyConverter::GetAsInkPoints(InkPoints& points) const {
    if (const auto* c = property_->GetAsDataView()) points.Read(c->GetData());
}

void PropertyConverter::SetAsInkPoints(const InkPoints& points) {
    PrtFourBytesOfLengthFollowedByData block(property_->GetValue());
    std::vector<uint8_t> bytes;
    points.GetBytes(bytes);
    block.SetData(std::move(bytes));
    block.SetCB(static_cast<uint32_t>(block.GetData().size()));
    target().SetAsDataContainer(&block);
}

void PropertyConverter::GetAsNoteTagPropertyStatus(NoteTagPropertyStatus& status) const {
    std::vector<uint8_t> bytes;
    if (data_bytes(*property_, bytes)) status.Read(&bytes);
}

void PropertyConverter::SetAsNoteTagPropertyStatus(const NoteTagPropertyStatus& status) {
    target().SetAsUInt32(status.GetStoredValue());
}

void PropertyConverter::GetAsNumberListFormat(NumberListFormat& format) const {
    if (const auto* c = property_->GetAsDataView()) format.Read(c);
}

void PropertyConverter::SetAsNumberListFormat(const NumberListFormat& format) {
    auto block = format.Write();
    target().SetAsDataContainer(block.get());
}

void PropertyConverter::GetAsLayoutAlignment(LayoutAlignment& alignment) const {
    std::vector<uint8_t> bytes;
    if (data_bytes(*property_, bytes)) alignment.Read(&bytes);
}

void PropertyConverter::SetAsLayoutAlignment(const LayoutAlignment& alignment) {
    target().SetAsUInt32(alignment.GetStoredValue());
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
    target().SetAsPropSetContainer(new PrtArrayOfPropertyValues(*array));
}

}  // namespace Korvanth::MSONE
