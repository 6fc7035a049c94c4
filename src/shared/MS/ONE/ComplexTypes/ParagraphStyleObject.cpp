#include "shared/MS/ONE/ComplexTypes/ParagraphStyleObject.h"

#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

namespace Korvanth::MSONE {

namespace {

template <class T>
bool sameValue(const T& a, const T& b) {
    return a == b;  // floats: a NaN on either side is a difference
}

// Lets the page's style table find objects by value and make new ones.
const bool kInstalled = [] {
    FormatObject::Makers().style = [](const StyleDescriptor& descriptor) -> IParagraphStyleObject* {
        auto* style = new JcidParagraphStyleObject();
        style->CopyDataFromStyleDescriptor(descriptor);
        return style;
    };
    PageObjectSpace::Matchers().style = [](FormatObject& object, const StyleDescriptor& descriptor) {
        auto* style = dynamic_cast<JcidParagraphStyleObject*>(&object);
        return style != nullptr && style->EqualToStyleDescriptor(descriptor);
    };
    return true;
}();

}  // namespace

void JcidParagraphStyleObject::CopyDataFromStyleDescriptor(StyleDescriptor descriptor) {
#define KORVANTH_COPY_FROM(Name, lower, Type, bit) \
    if (descriptor.lower##Setted()) Set##Name(descriptor.Get##Name());
    KORVANTH_STYLE_FIELDS(KORVANTH_COPY_FROM)
#undef KORVANTH_COPY_FROM
}

void JcidParagraphStyleObject::CopyDataToStyleDescriptor(StyleDescriptor& descriptor) const {
#define KORVANTH_COPY_TO(Name, lower, Type, bit) \
    if (lower##Setted()) descriptor.Set##Name(Get##Name());
    KORVANTH_STYLE_FIELDS(KORVANTH_COPY_TO)
#undef KORVANTH_COPY_TO
}

bool JcidParagraphStyleObject::EqualToStyleDescriptor(StyleDescriptor descriptor) const {
#define KORVANTH_EQUAL(Name, lower, Type, bit)                       \
    if (lower##Setted() != descriptor.lower##Setted()) return false; \
    if (lower##Setted() && !sameValue<Type>(Get##Name(), descriptor.Get##Name())) return false;
    KORVANTH_STYLE_FIELDS(KORVANTH_EQUAL)
#undef KORVANTH_EQUAL
    return true;
}

void JcidParagraphStyleObject::ApplyOverridenProperties(const PropertyList& properties) {
    for (const auto& p : properties) {
        int bit = -1;
        switch (p.GetValue()) {
#define KORVANTH_OVERRIDE(id, Name, getter) \
    case id:                                \
        Set##Name(p.getter());              \
        bit = PropertyBit(id);              \
        break;
            KORVANTH_OVERRIDE(0x08001C04u, Bold, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001C05u, Italic, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001C06u, Underline, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001C07u, Strikethrough, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001C08u, Superscript, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001C09u, Subscript, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001E14u, Hyperlink, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001E16u, Hidden, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001E19u, HyperlinkProtected, GetBoolValue)
            KORVANTH_OVERRIDE(0x08001E22u, TextRunIsEmbeddedObject, GetBoolValue)
            KORVANTH_OVERRIDE(0x08003401u, MathFormatting, GetBoolValue)
            KORVANTH_OVERRIDE(0x080034AAu, Unknown1ForFormatting, GetBoolValue)
            KORVANTH_OVERRIDE(0x08003405u, Unknown2ForFormatting, GetBoolValue)
            KORVANTH_OVERRIDE(0x08003406u, Unknown3ForFormatting, GetBoolValue)
            KORVANTH_OVERRIDE(0x0C001D01u, Charset, GetAsByte)
            KORVANTH_OVERRIDE(0x0C001E15u, UnderlineType, GetAsByte)
            KORVANTH_OVERRIDE(0x0C003477u, ParagraphAlignment, GetAsByte)
            KORVANTH_OVERRIDE(0x10001C0Bu, FontSize, GetAsUInt16)
            KORVANTH_OVERRIDE(0x14001C0Cu, FontColor, GetAsUInt32)
            KORVANTH_OVERRIDE(0x14001C0Du, Highlight, GetAsUInt32)
            KORVANTH_OVERRIDE(0x14001C3Bu, LanguageID, GetAsUInt32)
            KORVANTH_OVERRIDE(0x14003457u, InkType, GetAsUInt32)
            KORVANTH_OVERRIDE(0x14001C27u, InkSpaceWidth, GetAsFloat)
            KORVANTH_OVERRIDE(0x14001C28u, InkSpaceHeigth, GetAsFloat)
            KORVANTH_OVERRIDE(0x1400342Eu, ParagraphSpaceBefore, GetAsFloat)
            KORVANTH_OVERRIDE(0x1400342Fu, ParagraphSpaceAfter, GetAsFloat)
            KORVANTH_OVERRIDE(0x14003430u, ParagraphLineSpacingExact, GetAsFloat)
            KORVANTH_OVERRIDE(0x1400349Eu, InkBoxOffsetX, GetAsFloat)
            KORVANTH_OVERRIDE(0x1400349Fu, InkBoxOffsetY, GetAsFloat)
            KORVANTH_OVERRIDE(0x140034A0u, InkBoxWidth, GetAsFloat)
            KORVANTH_OVERRIDE(0x140034A1u, InkBoxHeight, GetAsFloat)
            KORVANTH_OVERRIDE(0x140034A2u, InkStrokeOffsetX, GetAsFloat)
            KORVANTH_OVERRIDE(0x140034A3u, InkStrokeOffsetY, GetAsFloat)
            KORVANTH_OVERRIDE(0x140034A4u, InkStrokeWidth, GetAsFloat)
            KORVANTH_OVERRIDE(0x140034A5u, InkStrokeHeight, GetAsFloat)
            KORVANTH_OVERRIDE(0x1C001C0Au, Font, GetAsUnicodeString)
            KORVANTH_OVERRIDE(0x1C00345Au, ParagraphStyleId, GetAsUnicodeString)
            KORVANTH_OVERRIDE(0x1C00348Au, NextStyle, GetAsUnicodeString)
#undef KORVANTH_OVERRIDE
            default:
                otherProperties.push_back(p);
                break;
        }
        if (bit >= 0) overridden_ |= uint64_t{1} << bit;
    }
}

}  // namespace Korvanth::MSONE
