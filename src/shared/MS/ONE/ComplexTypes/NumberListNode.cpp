#include "shared/MS/ONE/ComplexTypes/NumberListNode.h"

#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"

namespace Korvanth::MSONE {

namespace {

constexpr uint64_t kListFont = 0x2;
constexpr uint64_t kListRestart = 0x4;
constexpr uint64_t kListMSAAIndex = 0x8;
constexpr uint64_t kNumberListFormat = 0x10;
constexpr uint64_t kBold = 0x80;
constexpr uint64_t kItalic = 0x100;
constexpr uint64_t kLanguageID = 0x200;
constexpr uint64_t kFont = 0x400;
constexpr uint64_t kFontSize = 0x800;
constexpr uint64_t kFontColor = 0x1000;
constexpr uint64_t kUnknown1 = 0x2000;
constexpr uint64_t kUnknown2 = 0x4000;

NumberListFormat format(bool numbered) {
    NumberListFormat value;
    value.SetNumbered(numbered);
    value.SetNumberFormat(0);
    value.SetFormatString(String(L"."));
    return value;
}

}  // namespace

int JcidNumberListNode::newer(FormatObject* other) {
    auto* list = dynamic_cast<JcidNumberListNode*>(other);
    if (!list) return 0;
    return m_LastModifiedTime.Subtract(list->m_LastModifiedTime).seconds() > 0 ? 1 : 0;
}

void JcidNumberListNode::InitPropertyDefaults() {
    JcidNumberListNodeGenerated::InitPropertyDefaults();
    const auto& settings = LocalizationAndSettingsManager::Get();
    SetLastModifiedTime(DateTime::NowUTC());
    SetListFont(settings.defaultFontName);
    SetFontSize(static_cast<uint16_t>(settings.defaultFontSize));
    SetFontColor(settings.defaultFontColor);
    SetNumberListFormat(NumberListFormat());
    SetBulletListMode();
}

void JcidNumberListNode::GatherChanges() {
    if (changedMask != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidNumberListNode::SetBulletListMode() {
    if (!m_NumberListFormat.IsNumbered()) return;
    SetNumberListFormat(format(false));
}

void JcidNumberListNode::SetNumberedListMode() {
    if (m_NumberListFormat.IsNumbered()) return;
    SetNumberListFormat(format(true));
}

bool JcidNumberListNode::IsListRestartSetted() const {
    return _notEmpty(kListRestart);
}

void JcidNumberListNode::RemoveListRestart() {
    _unsetNotEmptyMask(kListRestart);
}

void JcidNumberListNode::CopyStyleFrom(JcidNumberListNode* other) {
    if (!other || other == this) return;
    if (other->_notEmpty(kListFont)) SetListFont(other->GetListFont());
    if (other->_notEmpty(kListMSAAIndex)) SetListMSAAIndex(other->GetListMSAAIndex());
    if (other->_notEmpty(kNumberListFormat)) SetNumberListFormat(other->GetNumberListFormat());
    if (other->_notEmpty(kBold)) SetBold(other->GetBold());
    if (other->_notEmpty(kItalic)) SetItalic(other->GetItalic());
    if (other->_notEmpty(kLanguageID)) SetLanguageID(other->GetLanguageID());
    if (other->_notEmpty(kFont)) SetFont(other->GetFont());
    if (other->_notEmpty(kFontSize)) SetFontSize(other->GetFontSize());
    if (other->_notEmpty(kFontColor)) SetFontColor(other->GetFontColor());
    if (other->_notEmpty(kUnknown1)) SetUnknown1ForNumberedListNode(other->GetUnknown1ForNumberedListNode());
    if (other->_notEmpty(kUnknown2)) SetUnknown2ForNumberedListNode(other->GetUnknown2ForNumberedListNode());
}

void JcidNumberListNode::SetStyle(const StyleDescriptor* style) {
    if (style == nullptr) return;
    NumberListMarkerStyle marker;
    if (style->boldSetted()) marker.bold = style->GetBold();
    if (style->italicSetted()) marker.italic = style->GetItalic();
    if (style->languageIDSetted()) marker.languageID = style->GetLanguageID();
    if (style->fontSizeSetted()) marker.fontSize = style->GetFontSize();
    if (style->fontColorSetted()) marker.fontColor = style->GetFontColor();
    if (style->fontSetted()) marker.font = style->GetFont();
    SetStyle(marker);
}

void JcidNumberListNode::SetStyle(const NumberListMarkerStyle& style) {
    if (style.bold) SetBold(*style.bold);
    if (style.italic) SetItalic(*style.italic);
    if (style.languageID) SetLanguageID(*style.languageID);
    if (style.fontSize) SetFontSize(*style.fontSize);
    if (style.fontColor) SetFontColor(*style.fontColor);
    if (style.font) {
        SetListFont(*style.font);
        if (m_NumberListFormat.IsNumbered()) SetFont(*style.font);
    }
}

}  // namespace Korvanth::MSONE
