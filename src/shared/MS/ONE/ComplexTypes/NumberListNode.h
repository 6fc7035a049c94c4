#pragma once
// The list marker of one paragraph: bullet or number, its format, font, size,
// colour, emphasis and language, and where numbering restarts.

#include <cstdint>
#include <optional>

#include "shared/MS/ONE/Generated/JcidNumberListNodeGenerated.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONE {

class StyleDescriptor;

// The character-style fields a marker takes over from a text style; a field
// left empty is not applied. The text style type converts to it.
struct NumberListMarkerStyle {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<uint32_t> languageID;
    std::optional<uint16_t> fontSize;
    std::optional<uint32_t> fontColor;
    std::optional<String> font;
};

class JcidNumberListNode : public JcidNumberListNodeGenerated {
public:
    JcidNumberListNode() = default;

    int newer(FormatObject* other) override;
    void InitPropertyDefaults() override;
    void GatherChanges() override;

    // A numbered marker becomes the bullet "."; a bullet stays as it is.
    void SetBulletListMode();
    // A bullet becomes the number style 0 followed by "."; a numbered marker
    // keeps its style and text.
    void SetNumberedListMode();
    bool IsListRestartSetted() const;
    // The restart value is no longer written; it stays in memory.
    void RemoveListRestart();
    // Takes over every marker-style property set on `other` (not the time,
    // the restart or the conflict flags).
    void CopyStyleFrom(JcidNumberListNode* other);
    // Applies a character style; a bullet keeps its own Font, since its
    // glyph comes from ListFont.
    void SetStyle(const NumberListMarkerStyle& style);
    // The same for a text style value: only its set fields count; null
    // changes nothing.
    void SetStyle(const StyleDescriptor* style);
};

}  // namespace Korvanth::MSONE
