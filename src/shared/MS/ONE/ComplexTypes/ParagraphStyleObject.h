#pragma once
// A style object of a page: paragraphs point at it for their own style or
// for the style of a run. A page holds one object per distinct style and
// finds it by value, hence the comparison with StyleDescriptor and the
// copies both ways.

#include <cstdint>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/Generated/JcidParagraphStyleObjectGenerated.h"

namespace Korvanth::MSONE {

class JcidParagraphStyleObject : public NodeFrame<JcidParagraphStyleObjectGenerated>,
                                 public IParagraphStyleObject {
public:
    JcidParagraphStyleObject() = default;
    FormatObject* AsFormatObject() override { return this; }
    // Shared by many nodes: never changed in place once written.
    bool IsReadOnly() const override { return true; }

    // Every field set in the descriptor goes through the object's setter.
    void CopyDataFromStyleDescriptor(StyleDescriptor descriptor);
    // Every field the object holds goes through the descriptor's setter.
    void CopyDataToStyleDescriptor(StyleDescriptor& descriptor) const;
    // Same set of fields, and equal values in each (a NaN never equals).
    bool EqualToStyleDescriptor(StyleDescriptor descriptor) const;
    // Takes per-run override properties; properties that are no style field
    // are kept with the object's other properties.
    void ApplyOverridenProperties(const PropertyList& properties);
    uint64_t GetOverriddenMask() const { return overridden_; }

    bool fieldSetted(uint64_t field) const { return (GetNotEmptyMask() & field) == field; }
#define KORVANTH_STYLE_OBJECT_SETTED(Name, lower, Type, bit) \
    bool lower##Setted() const {                             \
        return _notEmpty(uint64_t{1} << (bit));              \
    }
    KORVANTH_STYLE_FIELDS(KORVANTH_STYLE_OBJECT_SETTED)
#undef KORVANTH_STYLE_OBJECT_SETTED

private:
    uint64_t overridden_ = 0;
};

}  // namespace Korvanth::MSONE
