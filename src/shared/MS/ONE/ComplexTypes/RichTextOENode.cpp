#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/ElementChildNodesContainer.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyle2007.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::PropertyID;
using MSONESTORE::PrtFourBytesOfLengthFollowedByData;

namespace {

constexpr uint64_t bit(unsigned n) {
    return uint64_t{1} << n;
}
constexpr uint64_t kTextRunFormatting = bit(2);
constexpr uint64_t kTextRunFormattingIDs = bit(3);
constexpr uint64_t kTextRunIndex = bit(4);
constexpr uint64_t kTextRunIndexData = bit(5);
constexpr uint64_t kParagraphStyle = bit(6);
constexpr uint64_t kParagraphStyleID = bit(7);
constexpr uint64_t kRichEditTextUnicode = bit(14);
constexpr uint64_t kTextExtendedAscii = bit(15);
constexpr uint64_t kTextRunData = bit(24);
constexpr uint64_t kNoteTagStates = bit(27);
constexpr uint64_t kNoteTagStatesArray = bit(28);
constexpr uint64_t kEmbeddedParagraphStyle2007 = bit(30);

constexpr uint32_t kTextRunIndexId = 0x1C001E12u;
constexpr uint32_t kContentChildNodesId = 0x24001C1Fu;

bool isLineTerminator(wchar_t c) {
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

// The field code starting at `at`, when one does: U+FDDF, "HYPERLINK ",
// the shortest run up to a quotation mark, the shortest run up to the next
// one (none of it crossing a line end).
bool fieldCodeAt(const String& text, size_t at, HyperlinkFieldCode& code) {
    static const wchar_t* const kWord = L"HYPERLINK ";
    constexpr size_t kWordLength = 10;
    if (text[at] != 0xFDDF || text.size() - at < 1 + kWordLength) return false;
    if (text.compare(at + 1, kWordLength, kWord) != 0) return false;
    size_t i = at + 1 + kWordLength;
    while (i < text.size() && text[i] != L'"' && !isLineTerminator(text[i])) ++i;
    if (i >= text.size() || text[i] != L'"') return false;
    const size_t open = i++;
    while (i < text.size() && text[i] != L'"' && !isLineTerminator(text[i])) ++i;
    if (i >= text.size() || text[i] != L'"') return false;
    code.start = at;
    code.length = i + 1 - at;
    code.address = String(text.substr(open + 1, i - open - 1));
    return true;
}

// Finds the next field code at or after `from`.
bool nextFieldCode(const String& text, size_t from, HyperlinkFieldCode& code) {
    for (size_t at = text.find(wchar_t(0xFDDF), from); at != String::npos;
         at = text.find(wchar_t(0xFDDF), at + 1)) {
        if (fieldCodeAt(text, at, code)) return true;
    }
    return false;
}

template <class T>
JcidParagraphStyleObject* asStyle(T* object) {
    if (object == nullptr) return nullptr;
    return dynamic_cast<JcidParagraphStyleObject*>(static_cast<FormatObject*>(object));
}

}  // namespace

String strip_hyperlink_field_codes(const String& text, std::vector<HyperlinkFieldCode>* codes) {
    String out;
    out.reserve(text.size());
    size_t at = 0;
    HyperlinkFieldCode code;
    while (at < text.size() && nextFieldCode(text, at, code)) {
        out.append(text, at, code.start - at);
        if (codes != nullptr) {
            HyperlinkFieldCode visible = code;
            visible.start = out.size();  // where it stood in the visible text
            codes->push_back(visible);
        }
        at = code.start + code.length;
    }
    if (at < text.size()) out.append(text, at, String::npos);
    return out;
}

String text(const JcidRichTextOENode& node) {
    String unicode = node.GetRichEditTextUnicode();
    String result = !unicode.empty() ? unicode : node.GetTextExtendedAscii();
    // 2007 sections pad their single-byte text with NULs after the
    // paragraph mark; they are no characters a reader has.
    while (!result.empty() && result.back() == L'\0') result.pop_back();
    return result;
}

bool empty(const JcidRichTextOENode& node) {
    return text(node).empty();
}

void _move_texruns_left(std::list<uint32_t>& cps, uint32_t position, uint32_t delta) {
    for (auto& cp : cps) {
        if (cp > position) cp -= delta;
    }
}

JcidRichTextOENode::JcidRichTextOENode()
    : tags_(*this, m_NoteTagStates, m_NoteTagStatesArray, kNoteTagStates, kNoteTagStatesArray) {}

JcidRichTextOENode::~JcidRichTextOENode() = default;

String JcidRichTextOENode::GetPlainText() const {
    return text(*this);
}

bool JcidRichTextOENode::IsPrivateStyle(const FormatObject* style) const {
    if (style == nullptr) return false;
    return std::any_of(privateStyles_.begin(), privateStyles_.end(),
                       [style](const auto& own) { return own.get() == style; });
}

bool JcidRichTextOENode::hasPrivateRuns() const {
    return std::any_of(m_TextRunFormatting.begin(), m_TextRunFormatting.end(),
                       [this](JcidParagraphStyleObjectGenerated* style) { return IsPrivateStyle(style); });
}

JcidParagraphStyleObject* JcidRichTextOENode::makePrivateStyle() {
    privateStyles_.push_back(std::make_unique<JcidParagraphStyleObject>());
    return privateStyles_.back().get();
}

JcidParagraphStyleObject* JcidRichTextOENode::obtainStyle(const StyleDescriptor& descriptor) {
    if (GetObjectSpace() == nullptr) return nullptr;
    IParagraphStyleObject* found = GetStyle(descriptor);
    return found ? dynamic_cast<JcidParagraphStyleObject*>(found->AsFormatObject()) : nullptr;
}

JcidParagraphStyleObjectGenerated* JcidRichTextOENode::DefaultParagraphStyle() const {
    auto* page = dynamic_cast<PageObjectSpace*>(GetObjectSpace());
    if (page == nullptr) return nullptr;
    StyleDescriptor descriptor;
    StyleDescriptor::GetDefaultParagraphStyle(descriptor);
    for (JcidParagraphStyleObject* style : page->PageStyles()) {
        if (style->EqualToStyleDescriptor(descriptor)) return style;
    }
    return nullptr;
}

// --- reading ---------------------------------------------------------------------

void JcidRichTextOENode::ReadTextRunIndexes(const std::shared_ptr<PrtFourBytesOfLengthFollowedByData>& raw,
                                            std::list<uint32_t>& out) {
    if (!raw) return;
    out.clear();
    const auto& data = raw->GetData();
    for (size_t at = 0; at + 4 <= data.size(); at += 4) {
        out.push_back(static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                      (static_cast<uint32_t>(data[at + 2]) << 16) |
                      (static_cast<uint32_t>(data[at + 3]) << 24));
    }
}

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> JcidRichTextOENode::WriteTextRunIndexes(
    const std::list<uint32_t>& cps) {
    std::vector<unsigned char> bytes;
    bytes.reserve(cps.size() * 4);
    for (uint32_t cp : cps) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(cp >> shift));
    }
    auto raw = std::make_shared<PrtFourBytesOfLengthFollowedByData>(kTextRunIndexId);
    raw->SetData(std::move(bytes));
    raw->SetCB(static_cast<uint32_t>(raw->GetData().size()));
    return raw;
}

String JcidRichTextOENode::BuildRecognizedTextString(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return String();
    Buffer utf16(reinterpret_cast<const char*>(bytes.data()), bytes.size() & ~size_t{1});
    return String(CharBuffer<Encoding::UTF16LE>(utf16));
}

void JcidRichTextOENode::Process2007Styles() {
    if (!m_EmbeddedParagraphStyle2007 || styles2007Read) return;
    styles2007Read = true;
    const auto& data = m_EmbeddedParagraphStyle2007->GetData();
    ParagraphStyle2007 decoded;
    if (!decoded.Read(std::vector<uint8_t>(data.begin(), data.end()))) {
        // The paragraph keeps its text; only its packed formatting is lost.
        KLOG("di_vav_uvu", 1) << "Unreadable 2007 paragraph styles in RichTextOENode: "
                              << String(std::wstring(decoded.error().begin(), decoded.error().end())) << EndL;
        return;
    }
    std::list<uint32_t> cps = decoded.cps;
    SetTextRunIndex(&cps);
    SetParagraphAlignment(decoded.alignment);
    for (const auto& descriptor : decoded.runStyles) {
        JcidParagraphStyleObject* style = makePrivateStyle();
        style->CopyDataFromStyleDescriptor(descriptor);
        m_TextRunFormatting.push_back(style);
    }
    _setNotEmptyMask(kTextRunFormatting);
}

void JcidRichTextOENode::ReadTextRunFormatting() {
    Process2007Styles();
}

void JcidRichTextOENode::ReadTextRunIndex() {
    Process2007Styles();
    if (!m_TextRunIndexData) return;
    std::list<uint32_t> cps;
    ReadTextRunIndexes(m_TextRunIndexData, cps);
    SetTextRunIndex(&cps);
}

void JcidRichTextOENode::ReadNoteTagStates() {
    tags_.Read();
}

void JcidRichTextOENode::ReadRecognizedInkTextUnicode() {
    if (!m_TextNodeRecognizedInkText) return;
    const auto& data = m_TextNodeRecognizedInkText->GetData();
    SetRecognizedInkTextUnicode(BuildRecognizedTextString(std::vector<uint8_t>(data.begin(), data.end())));
}

void JcidRichTextOENode::BindChildrenImpl(IFormatObjectFactory* factory) {
    NodeFrame<JcidRichTextOENodeGenerated>::BindChildrenImpl(factory);

    if (!m_TextRunFormattingIDs.empty()) {
        MarkTextRunFormatting();
        m_TextRunFormatting.clear();
        for (const UUIDex& id : m_TextRunFormattingIDs) {
            FormatObject* found =
                factory ? factory->GetFormatObject(this, id, typeid(JcidParagraphStyleObject)) : nullptr;
            if (auto* style = dynamic_cast<JcidParagraphStyleObject*>(found)) {
                RegisterStyleInTreeRoot(style);
                m_TextRunFormatting.push_back(style);
            } else if (GetObjectSpace() != nullptr) {
                StyleDescriptor descriptor;
                StyleDescriptor::GetEmptyTextRunStyle(descriptor);
                m_TextRunFormatting.push_back(obtainStyle(descriptor));
            } else {
                m_TextRunFormatting.push_back(nullptr);
            }
        }
        ApplyStylesOverrides();
    }

    if (_notEmpty(kParagraphStyleID) && !(m_ParagraphStyleID == UUIDex())) {
        FormatObject* found =
            factory ? factory->GetFormatObject(this, m_ParagraphStyleID, typeid(JcidParagraphStyleObject))
                    : nullptr;
        // An unresolved style keeps its identifier: gathering must not turn
        // a reference it could not follow into no reference at all.
        if (auto* style = dynamic_cast<JcidParagraphStyleObject*>(found)) {
            SetParagraphStyle(style);
            RegisterStyleInTreeRoot(style);
        }
    }

    if (!m_TextRunDataObjectIDs.empty()) {
        MarkInks();
        m_Inks.clear();
        for (const UUIDex& id : m_TextRunDataObjectIDs) {
            FormatObject* found =
                factory ? factory->GetFormatObject(this, id, typeid(JcidInkContainer)) : nullptr;
            if (auto* ink = dynamic_cast<JcidInkContainerGenerated*>(found)) {
                m_Inks.push_back(ink);
            } else if (id.N() != 0) {
                KLOG("di_vav_uvu", 1) << "Error when building hierarchy for RichTextOENode" << EndL;
            }
        }
    }

    tags_.Bind(factory, true);
}

void JcidRichTextOENode::ApplyStylesOverrides() {
    if (!m_TextRunData || m_TextRunData->GetProperties().empty()) return;
    const auto& elements = m_TextRunData->GetProperties();
    if (elements.size() != m_TextRunFormatting.size()) {
        KLOG("di_vav_uvu", 1) << "Number of style virtuals is not equal to a number of styles" << EndL;
        return;
    }
    if (sharedRunStyles.empty()) sharedRunStyles = m_TextRunFormatting;
    auto element = elements.begin();
    for (auto run = m_TextRunFormatting.begin();
         run != m_TextRunFormatting.end() && element != elements.end(); ++run, ++element) {
        const auto* set = element->GetAsPropertySet();
        if (*run == nullptr || set == nullptr) continue;
        JcidParagraphStyleObject* copy = makePrivateStyle();
        copy->CopyData(*run);
        copy->ApplyOverridenProperties(set->GetProperties());
        *run = copy;
    }
    overridesApplied = true;
}

void JcidRichTextOENode::InitPropertyDefaults() {
    NodeFrame<JcidRichTextOENodeGenerated>::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    SetRichEditTextLangId(1033);
}

// --- editing ---------------------------------------------------------------------

void JcidRichTextOENode::releaseRunStyles() {
    // Private copies were never counted; the shared styles behind them were.
    if (overridesApplied) {
        for (auto* style : sharedRunStyles) {
            if (style != nullptr && !IsPrivateStyle(style)) style->DecreaseRefCount();
        }
        sharedRunStyles.clear();
    }
    for (auto* style : m_TextRunFormatting) {
        if (style != nullptr && !IsPrivateStyle(style)) style->DecreaseRefCount();
    }
}

void JcidRichTextOENode::UpdateText(const String& newText, const StyleDescriptor* paragraphStyle,
                                    const std::vector<StyleDescriptor>& runStyles,
                                    const std::list<uint32_t>& cps) {
    static const char* const kOrder =
        "The value of each CP MUST be greater than the previous CP and it MUST be from 0 (zero) through the "
        "length of the string.";
    bool first = true;
    uint32_t previous = 0;
    for (uint32_t cp : cps) {
        if (!first && cp <= previous) throw std::runtime_error(kOrder);
        // A CP past the end of the text would make a run of characters
        // that do not exist.
        if (cp > newText.size()) throw std::runtime_error(kOrder);
        previous = cp;
        first = false;
    }
    if (cps.size() > newText.size()) throw std::runtime_error("Too many CPs for this string");
    if (runStyles.size() != cps.size() + 1) {
        throw std::runtime_error(
            "The number of textRunIndex elements MUST be the number of elements in the TextRunFormatting "
            "minus 1.");
    }

    m_TextExtendedAscii.clear();
    m_TextExtendedAsciiStored.reset();
    SetRichEditTextUnicode(newText);
    std::list<uint32_t> positions = cps;
    SetTextRunIndex(&positions);
    UpdateParagraphStyle(paragraphStyle);

    releaseRunStyles();
    m_TextRunFormatting.clear();
    MarkTextRunFormatting();
    for (const auto& descriptor : runStyles) m_TextRunFormatting.push_back(obtainStyle(descriptor));
    overridesApplied = false;

    // Overrides and packed 2007 styles describe the runs just replaced;
    // written back they would restyle the new ones.
    if (m_TextRunData) {
        m_TextRunData.reset();
        _unsetNotEmptyMask(kTextRunData);
        _setChangedMask(kTextRunData);
    }
    if (m_EmbeddedParagraphStyle2007) {
        m_EmbeddedParagraphStyle2007.reset();
        _unsetNotEmptyMask(kEmbeddedParagraphStyle2007);
        _setChangedMask(kEmbeddedParagraphStyle2007);
    }
}

void JcidRichTextOENode::UpdateParagraphStyle(const StyleDescriptor* descriptor) {
    // No style asked for keeps the one the paragraph has: dropping it would
    // lose the paragraph's spacing and alignment.
    if (descriptor == nullptr) return;
    if (m_ParagraphStyle != nullptr && !IsPrivateStyle(m_ParagraphStyle))
        m_ParagraphStyle->DecreaseRefCount();
    SetParagraphStyle(obtainStyle(*descriptor));
}

JcidParagraphStyleObjectGenerated* JcidRichTextOENode::GetParagraphStyleForPosition(int position) const {
    const String full = GetPlainText();
    std::list<uint32_t> cps = m_TextRunIndex;
    std::vector<HyperlinkFieldCode> codes;
    strip_hyperlink_field_codes(full, &codes);
    // Each code is taken out in turn; its start in the visible text is
    // where it stood once the codes before it were gone.
    for (const auto& code : codes) {
        _move_texruns_left(cps, static_cast<uint32_t>(code.start), static_cast<uint32_t>(code.length));
    }
    const int length = static_cast<int>(std::min<size_t>(full.size(), static_cast<size_t>(INT32_MAX)));
    position = std::min(position, length);

    int found = -1;
    int index = 0;
    int64_t previousCp = 0;
    for (uint32_t cp : cps) {
        if (previousCp < position && position >= 0 && cp >= static_cast<uint32_t>(position)) {
            found = index;
            break;
        }
        previousCp = cp;
        ++index;
    }
    JcidParagraphStyleObjectGenerated* result = GetParagraphStyle();
    const bool beyond = found < 0 && position > previousCp;
    if (found < 0 && !beyond) return result;
    const size_t runIndex = found >= 0 ? static_cast<size_t>(found) : cps.size();
    if (runIndex < m_TextRunFormatting.size()) {
        auto it = m_TextRunFormatting.begin();
        std::advance(it, runIndex);
        result = *it;
    }
    return result;
}

// --- gathering and writing ---------------------------------------------------------

void JcidRichTextOENode::GatherChanges_TextRunIndex() {
    if (_changed(kTextRunIndex)) {
        std::list<uint32_t> held;
        ReadTextRunIndexes(m_TextRunIndexData, held);
        if (!m_TextRunIndexData || held != m_TextRunIndex) {
            m_TextRunIndexData = WriteTextRunIndexes(m_TextRunIndex);
            _setChangedMask(kTextRunIndexData);
        }
    }
    if (m_TextRunIndexData) _setNotEmptyMask(kTextRunIndexData);
}

void JcidRichTextOENode::GatherChanges_NoteTagStates() {
    tags_.Gather();
}

void JcidRichTextOENode::GatherChanges() {
    NodeFrame<JcidRichTextOENodeGenerated>::GatherChanges();
    // Private copies have no identity: while runs hold them, the stored
    // identifiers (if any) stay as read.
    if (!overridesApplied && !hasPrivateRuns()) {
        refresh_list(*this, m_TextRunFormatting, m_TextRunFormattingIDs, kTextRunFormatting,
                     kTextRunFormattingIDs);
    }
    refresh_field(m_ParagraphStyle, m_ParagraphStyleID, kParagraphStyle, kParagraphStyleID);
    GatherChanges_TextRunIndex();
    GatherChanges_NoteTagStates();
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidRichTextOENode::GetProperties(PropertyList& list) {
    if (_notEmpty(kRichEditTextUnicode) && _notEmpty(kTextExtendedAscii))
        _unsetNotEmptyMask(kTextExtendedAscii);
    NodeFrame<JcidRichTextOENodeGenerated>::GetProperties(list);
}

bool JcidRichTextOENode::HasContent() const {
    if (!GetPlainText().empty() || !m_Inks.empty()) return true;
    return !m_NoteTagStates.empty();
}

bool JcidRichTextOENode::HasOidReferences() const {
    if (!m_TextRunFormatting.empty() || !m_Inks.empty() || m_ParagraphStyle != nullptr) return true;
    return tags_.HasOidReferences();
}

void JcidRichTextOENode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    const auto& runs = overridesApplied ? sharedRunStyles : m_TextRunFormatting;
    for (auto* style : runs) {
        if (style != nullptr && !IsPrivateStyle(style)) children.push_back(style);
    }
    if (m_ParagraphStyle != nullptr && !IsPrivateStyle(m_ParagraphStyle))
        children.push_back(m_ParagraphStyle);
    for (auto* ink : m_Inks) {
        if (ink != nullptr) children.push_back(ink);
    }
    tags_.Children(children);
}

// --- note tags -------------------------------------------------------------------

NoteTagState* JcidRichTextOENode::InsertTag(const TagDefinitionDescriptor& descriptor, int position) {
    return tags_.InsertTag(descriptor, position);
}

void JcidRichTextOENode::InsertTag(NoteTagState* state, int position) {
    tags_.InsertTag(state, position);
}

void JcidRichTextOENode::ReplaceTag(int index, const TagDefinitionDescriptor& descriptor) {
    tags_.ReplaceTag(index, descriptor);
}

std::function<void()> JcidRichTextOENode::DeleteTag(NoteTagState* state) {
    return tags_.DeleteTag(state);
}

// --- merge -----------------------------------------------------------------------

namespace {

template <class T>
bool sameItems(const std::list<T*>& a, const std::list<T*>& b) {
    if (a.size() != b.size()) return false;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j) {
        const FormatObject* x = *i;
        const FormatObject* y = *j;
        if ((x ? x->GetOid() : UUIDex()) != (y ? y->GetOid() : UUIDex())) return false;
    }
    return true;
}

}  // namespace

bool JcidRichTextOENode::IsEqual(const JcidRichTextOENode& other) const {
    if (_notEmpty(kTextRunFormattingIDs) && m_TextRunFormattingIDs != other.m_TextRunFormattingIDs)
        return false;
    if (_notEmpty(kTextRunIndex) && m_TextRunIndex != other.m_TextRunIndex) return false;
    if (_notEmpty(kParagraphStyleID) && m_ParagraphStyleID != other.m_ParagraphStyleID) return false;
    if (_notEmpty(bit(8)) && !(m_ParagraphSpaceBefore == other.m_ParagraphSpaceBefore)) return false;
    if (_notEmpty(bit(9)) && !(m_ParagraphSpaceAfter == other.m_ParagraphSpaceAfter)) return false;
    if (_notEmpty(bit(10)) && !(m_ParagraphLineSpacingExact == other.m_ParagraphLineSpacingExact))
        return false;
    if (_notEmpty(bit(11)) && m_ParagraphAlignment != other.m_ParagraphAlignment) return false;
    if (_notEmpty(kRichEditTextUnicode) && m_RichEditTextUnicode != other.m_RichEditTextUnicode) return false;
    if (_notEmpty(kTextExtendedAscii) && m_TextExtendedAscii != other.m_TextExtendedAscii) return false;
    if (_notEmpty(bit(32)) && m_TextRunDataObjectIDs != other.m_TextRunDataObjectIDs) return false;
    return true;
}

bool startsWith(const JcidRichTextOENode& a, const JcidRichTextOENode& b) {
    if (!text(a).startsWith(text(b))) return false;
    if (a.GetParagraphStyleId() != b.GetParagraphStyleId()) return false;
    const auto aIds = a.GetTextRunFormattingIds();
    const auto bIds = b.GetTextRunFormattingIds();
    if (aIds.size() < bIds.size()) return false;
    if (aIds.empty() || bIds.empty()) return true;
    return std::equal(bIds.begin(), bIds.end(), aIds.begin());
}

bool _duplicated(FormatObjectMerger& merger, ElementChildNodesContainer& container, FormatObject& element,
                 const JcidRichTextOENode& node) {
    const auto* ids = container.GetElementChildNodesIDs();
    auto it = std::find(ids->begin(), ids->end(), element.GetOid());
    if (it == ids->end()) throw std::runtime_error("Unable to find target text while duplicating");
    if (++it == ids->end()) return false;
    FormatObject* next = merger.format_object_create(*it, nullptr);
    if (dynamic_cast<JcidOutlineElementNode*>(next) == nullptr) return false;
    // The content identifiers as the element would write them.
    std::list<UUIDex> content;
    for (const auto& p : properties(*next, {})) {
        if (p.GetValue() == kContentChildNodesId) {
            if (const auto* list = p.GetAsExtendedGuidsList()) content.assign(list->begin(), list->end());
        }
    }
    if (content.size() != 1) return false;
    auto* copy = dynamic_cast<JcidRichTextOENode*>(merger.format_object_create(content.front(), nullptr));
    if (copy == nullptr) return false;
    return node.IsEqual(*copy);
}

namespace {

constexpr uint32_t kElementChildNodesId = 0x24001C20u;
constexpr uint32_t kListNodesId = 0x24001C26u;
constexpr uint32_t kConflictForRenderId = 0x08001D96u;
constexpr uint32_t kConflictForSelectionId = 0x08001DDBu;

// The node's properties as it would write them, stored under `oid`.
std::shared_ptr<MSONESTORE::ObjectSpaceObject> stored_as(FormatObject& node, const UUIDex& oid,
                                                         const PropertyList& list) {
    return std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
        oid, node.GetJCID(), std::max<uint32_t>(node.GetRefCount(), 1), list, node.GetAdditionalProperties());
}

PropertyID flag(uint32_t id) {
    PropertyID p(id);
    p.SetBoolValue(true);
    return p;
}

}  // namespace

void _conflict_copy(FormatObjectMerger& merger, ElementChildNodesContainer& container, FormatObject& element,
                    JcidRichTextOENode& loser) {
    const UUIDex paragraphId = container.GetNextID();
    const UUIDex elementId = container.GetNextID();
    // The paragraph exactly as the losing side has it, under a new identity.
    merger.changed(stored_as(loser, paragraphId, properties(loser, {})));

    // The element keeps the look of the paragraph's own one but holds only
    // the copy: no rows below it, no list numbering, marked as a conflict.
    PropertyList elementProperties;
    for (auto& p : properties(element, {})) {
        switch (p.GetValue()) {
            case kElementChildNodesId:
            case kContentChildNodesId:
            case kListNodesId:
            case kConflictForRenderId:
            case kConflictForSelectionId:
                continue;
            default:
                elementProperties.push_back(std::move(p));
        }
    }
    PropertyID content(kContentChildNodesId);
    std::list<UUIDex> contentIds{paragraphId};
    content.SetAsExtendedGuidsList(&contentIds);
    elementProperties.push_back(std::move(content));
    elementProperties.push_back(flag(kConflictForRenderId));
    elementProperties.push_back(flag(kConflictForSelectionId));
    // Written in the order the element class writes, so that a later merge
    // that reads and writes it again finds it unchanged.
    JcidOutlineElementNode copy;
    copy.ReadObjectSpaceObject(stored_as(element, elementId, elementProperties));
    merger.changed(stored_as(copy, elementId, properties(copy, {})));

    container.InsertOutlineElementIDAfter(elementId, element.GetOid());
    merger.changed(stored_as(container, container.GetOid(), properties(container, {})));
}

FormatObject* JcidRichTextOENode::merge(FormatObject* otherObject, FormatObjectMerger& merger) {
    auto* other = dynamic_cast<JcidRichTextOENode*>(otherObject);
    if (other == nullptr) return nullptr;
    const bool same = IsEqual(*other);
    const bool sameTags = equal(m_NoteTagStates, other->m_NoteTagStates);
    if (same && sameTags) return this;

    FormatObject* element = merger.format_object_parent(GetOid());
    if (dynamic_cast<JcidOutlineElementNode*>(element) == nullptr) return nullptr;
    auto* container =
        dynamic_cast<ElementChildNodesContainer*>(merger.format_object_parent(element->GetOid()));
    if (container == nullptr || !merger.format_object_merged(container->GetOid())) return nullptr;

    JcidRichTextOENode* candidate = nullptr;
    if (same) {
        candidate = nullptr;
    } else if (GetIsTitleDate()) {
        candidate = this;
    } else if (empty(*this) && !empty(*other)) {
        candidate = other;
    } else if (empty(*other) && !empty(*this)) {
        candidate = this;
    } else if (_duplicated(merger, *container, *element, *other)) {
        candidate = this;
    } else if (_duplicated(merger, *container, *element, *this)) {
        candidate = other;
    } else if (startsWith(*this, *other)) {
        candidate = this;
    } else if (startsWith(*other, *this)) {
        candidate = other;
    }
    JcidRichTextOENode* winner = candidate ? candidate : this;
    // Two different edits and no rule to prefer one: the other one is kept
    // beside this one rather than lost (titles stay one line).
    if (!same && candidate == nullptr && !GetIsTitleText() && !GetIsTitleTime())
        _conflict_copy(merger, *container, *element, *other);

    if (!sameTags) merge_note_tags(*winner, winner == this ? *other : *this, merger);
    return winner;
}

bool JcidRichTextOENode::merge_children(FormatObjectMerger&) {
    return true;
}

}  // namespace Korvanth::MSONE
