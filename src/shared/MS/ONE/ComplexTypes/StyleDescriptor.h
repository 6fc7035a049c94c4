#pragma once
// A text or paragraph style as a value: every field a paragraph style object
// can hold, each with a "set" flag, so callers can ask for a style by value
// and the page can find or create the shared object that matches it. The bit
// of each field is the bit the paragraph style object's accessor class uses
// for the same property, so masks of both compare bit for bit.

#include <cstdint>

#include "shared/utils/String.h"

namespace Korvanth::MSONE {

// X(Name, lowerName, type, bit) for every field, in bit order.
#define KORVANTH_STYLE_FIELDS(X)                                       \
    X(Bold, bold, bool, 0)                                             \
    X(Italic, italic, bool, 1)                                         \
    X(Underline, underline, bool, 2)                                   \
    X(UnderlineType, underlineType, uint8_t, 3)                        \
    X(Strikethrough, strikethrough, bool, 4)                           \
    X(Superscript, superscript, bool, 5)                               \
    X(Subscript, subscript, bool, 6)                                   \
    X(Font, font, String, 7)                                           \
    X(FontSize, fontSize, uint16_t, 8)                                 \
    X(FontColor, fontColor, uint32_t, 9)                               \
    X(Highlight, highlight, uint32_t, 10)                              \
    X(NextStyle, nextStyle, String, 11)                                \
    X(ParagraphStyleId, paragraphStyleId, String, 12)                  \
    X(ParagraphAlignment, paragraphAlignment, uint8_t, 13)             \
    X(ParagraphSpaceBefore, paragraphSpaceBefore, float, 14)           \
    X(ParagraphSpaceAfter, paragraphSpaceAfter, float, 15)             \
    X(ParagraphLineSpacingExact, paragraphLineSpacingExact, float, 16) \
    X(Charset, charset, uint8_t, 17)                                   \
    X(LanguageID, languageID, uint32_t, 18)                            \
    X(MathFormatting, mathFormatting, bool, 19)                        \
    X(Hyperlink, hyperlink, bool, 20)                                  \
    X(Hidden, hidden, bool, 21)                                        \
    X(HyperlinkProtected, hyperlinkProtected, bool, 22)                \
    X(TextRunIsEmbeddedObject, textRunIsEmbeddedObject, bool, 23)      \
    X(InkSpaceWidth, inkSpaceWidth, float, 24)                         \
    X(InkSpaceHeigth, inkSpaceHeigth, float, 25)                       \
    X(InkBoxOffsetX, inkBoxOffsetX, float, 26)                         \
    X(InkBoxOffsetY, inkBoxOffsetY, float, 27)                         \
    X(InkBoxWidth, inkBoxWidth, float, 28)                             \
    X(InkBoxHeight, inkBoxHeight, float, 29)                           \
    X(InkStrokeOffsetX, inkStrokeOffsetX, float, 30)                   \
    X(InkStrokeOffsetY, inkStrokeOffsetY, float, 31)                   \
    X(InkStrokeWidth, inkStrokeWidth, float, 32)                       \
    X(InkStrokeHeight, inkStrokeHeight, float, 33)                     \
    X(InkType, inkType, uint32_t, 34)                                  \
    X(Unknown1ForFormatting, unknown1ForFormatting, bool, 35)          \
    X(Unknown2ForFormatting, unknown2ForFormatting, bool, 36)          \
    X(Unknown3ForFormatting, unknown3ForFormatting, bool, 37)

class StyleDescriptor {
public:
    StyleDescriptor() = default;
    StyleDescriptor(const StyleDescriptor&) = default;
    StyleDescriptor& operator=(const StyleDescriptor&) = default;

#define KORVANTH_STYLE_ACCESSORS(Name, lower, Type, bit) \
    Type Get##Name() const {                             \
        return lower##_;                                 \
    }                                                    \
    void Set##Name(Type value) {                         \
        setMask_ |= uint64_t{1} << (bit);                \
        if (!(value == lower##_)) {                      \
            changedMask_ |= uint64_t{1} << (bit);        \
            lower##_ = value;                            \
        }                                                \
    }                                                    \
    bool lower##Setted() const {                         \
        return (setMask_ >> (bit)) & 1u;                 \
    }
    KORVANTH_STYLE_FIELDS(KORVANTH_STYLE_ACCESSORS)
#undef KORVANTH_STYLE_ACCESSORS

    uint64_t GetSetMask() const {
        return setMask_;
    }
    uint64_t GetChangedMask() const {
        return changedMask_;
    }
    void ClearMasks() {
        setMask_ = changedMask_ = 0;
    }

    // The fixed styles of new content. The sizes come from the settings; the
    // title and date sizes are derived from the default size and kept within
    // the range of a 16-bit size.
    static void GetDefaultParagraphStyle(StyleDescriptor& style);
    static void GetDefaultTitleTextStyle(StyleDescriptor& style);
    static void GetDefaultTitleDateStyle(StyleDescriptor& style);
    // The neutral formatting of an empty text run: only its nine fields
    // count as set afterwards, the others keep their values unset.
    static void GetEmptyTextRunStyle(StyleDescriptor& style);

private:
    uint64_t changedMask_ = 0;
    uint64_t setMask_ = 0;
#define KORVANTH_STYLE_MEMBER(Name, lower, Type, bit) Type lower##_{};
    KORVANTH_STYLE_FIELDS(KORVANTH_STYLE_MEMBER)
#undef KORVANTH_STYLE_MEMBER
};

// True when every bit of `field` is set in `mask`.
inline bool StyleDescriptorFieldSetted(const uint64_t mask, uint64_t field) {
    return (mask & field) == field;
}

}  // namespace Korvanth::MSONE
