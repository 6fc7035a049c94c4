// Hand-written accessors of the rich-text node's paragraph style.

#include "shared/MS/ONE/Generated/JcidParagraphStyleObjectGenerated.h"
#include "shared/MS/ONE/Generated/JcidRichTextOENodeGenerated.h"

namespace Korvanth::MSONE {

namespace {
constexpr uint64_t kParagraphStyleBit = uint64_t{1} << 6;
}

// Taking a style also takes its spacing into the node's own properties.
void JcidRichTextOENodeGenerated::SetParagraphStyle(JcidParagraphStyleObjectGenerated* value) {
    _setNotEmptyMask(kParagraphStyleBit);
    if (m_ParagraphStyle != value) {
        m_ParagraphStyle = value;
        _setChangedMask(kParagraphStyleBit);
    }
    if (value == nullptr) return;
    SetParagraphLineSpacingExact(value->GetParagraphLineSpacingExact());
    SetParagraphSpaceBefore(value->GetParagraphSpaceBefore());
    SetParagraphSpaceAfter(value->GetParagraphSpaceAfter());
}

// A getter: the node's own style, else the registered default, and nothing
// is written into either. (The shared default style is used by every
// paragraph of the page; pushing one paragraph's spacing into it would
// change them all.)
JcidParagraphStyleObjectGenerated* JcidRichTextOENodeGenerated::GetParagraphStyle() const {
    return m_ParagraphStyle != nullptr ? m_ParagraphStyle : DefaultParagraphStyle();
}

}  // namespace Korvanth::MSONE
