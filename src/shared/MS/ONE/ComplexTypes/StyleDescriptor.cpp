#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"

#include <algorithm>

#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"

namespace Korvanth::MSONE {

namespace {

// A size derived from the default, kept inside what a 16-bit size can hold
// (a default of 0 or 1 must not wrap the date size round to 65535).
uint16_t derivedSize(int delta) {
    const int size = static_cast<int>(LocalizationAndSettingsManager::Get().defaultFontSize) + delta;
    return static_cast<uint16_t>(std::clamp(size, 1, 0xFFFF));
}

constexpr uint32_t kNoHighlight = 0xFF000000u;

}  // namespace

void StyleDescriptor::GetDefaultParagraphStyle(StyleDescriptor& style) {
    const auto& settings = LocalizationAndSettingsManager::Get();
    style.ClearMasks();
    style.SetParagraphStyleId(String(L"p"));
    style.SetBold(false);
    style.SetItalic(false);
    style.SetFontColor(settings.defaultFontColor);
    style.SetFont(settings.defaultFontName);
    style.SetFontSize(static_cast<uint16_t>(settings.defaultFontSize));
    style.SetParagraphLineSpacingExact(settings.defaultLineSpacing);
}

void StyleDescriptor::GetDefaultTitleTextStyle(StyleDescriptor& style) {
    const auto& settings = LocalizationAndSettingsManager::Get();
    style.ClearMasks();
    style.SetParagraphStyleId(String(L"PageTitle"));
    style.SetBold(true);
    style.SetItalic(false);
    style.SetUnderline(false);
    style.SetFontColor(settings.defaultFontColor);
    style.SetFont(settings.defaultFontName);
    style.SetFontSize(derivedSize(16));
    style.SetParagraphSpaceBefore(0);
    style.SetParagraphSpaceAfter(0);
    style.SetParagraphLineSpacingExact(0);
    style.SetStrikethrough(false);
    style.SetHighlight(kNoHighlight);
    style.SetSubscript(false);
    style.SetSuperscript(false);
}

void StyleDescriptor::GetDefaultTitleDateStyle(StyleDescriptor& style) {
    const auto& settings = LocalizationAndSettingsManager::Get();
    style.ClearMasks();
    style.SetParagraphStyleId(String(L"PageDateTime"));
    style.SetBold(false);
    style.SetItalic(false);
    style.SetUnderline(false);
    style.SetFontColor(0x00626262u);
    style.SetFont(settings.defaultFontName);
    style.SetFontSize(derivedSize(-2));
    style.SetParagraphSpaceBefore(0);
    style.SetParagraphSpaceAfter(0);
    style.SetParagraphLineSpacingExact(0);
    style.SetStrikethrough(false);
    style.SetHighlight(kNoHighlight);
    style.SetSubscript(false);
    style.SetSuperscript(false);
}

void StyleDescriptor::GetEmptyTextRunStyle(StyleDescriptor& style) {
    style.changedMask_ = 0;
    style.SetHidden(false);
    style.SetHyperlinkProtected(false);
    style.SetHyperlink(false);
    style.SetLanguageID(1033);
    style.SetCharset(0);
    style.SetMathFormatting(false);
    style.SetUnknown1ForFormatting(false);
    style.SetUnknown2ForFormatting(false);
    style.SetUnknown3ForFormatting(false);
    // Bits 17 to 22 and 35 to 37.
    style.setMask_ = (uint64_t{0x3F} << 17) | (uint64_t{0x7} << 35);
}

}  // namespace Korvanth::MSONE
