#pragma once
// Reads and writes the structured value of one property. The value types do
// the encoding; the converter only hands them the property's stored data or
// stores what they produce.

#include <memory>

#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"

namespace Korvanth::MSONESTORE {
class PropertyID;
class PrtArrayOfPropertyValues;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class PropertyConverter {
public:
    // A converter made over a const property only reads; its setters throw
    // std::logic_error.
    explicit PropertyConverter(const MSONESTORE::PropertyID& property);
    explicit PropertyConverter(MSONESTORE::PropertyID& property);

    void GetAsInkPoints(InkPoints& points) const;
    void SetAsInkPoints(const InkPoints& points);
    void GetAsNoteTagPropertyStatus(NoteTagPropertyStatus& status) const;
    void SetAsNoteTagPropertyStatus(const NoteTagPropertyStatus& status);
    void GetAsNumberListFormat(NumberListFormat& format) const;
    void SetAsNumberListFormat(const NumberListFormat& format);
    void GetAsLayoutAlignment(LayoutAlignment& alignment) const;
    void SetAsLayoutAlignment(const LayoutAlignment& alignment);
    // Without nested sets nothing changes. Otherwise the array receives a copy
    // of the property's sets (its elements shared); a null array is made first.
    void GetAsPrtArrayOfPropertyValues(std::shared_ptr<MSONESTORE::PrtArrayOfPropertyValues>& array) const;
    // The property gets its own copy of the array (elements shared), so the
    // caller's array is never owned twice.
    void SetAsPrtArrayOfPropertyValues(const std::shared_ptr<MSONESTORE::PrtArrayOfPropertyValues>& array);

private:
    MSONESTORE::PropertyID& target();

    const MSONESTORE::PropertyID* property_;
    MSONESTORE::PropertyID* target_ = nullptr;
};

}  // namespace Korvanth::MSONE
