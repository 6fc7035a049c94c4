#include "shared/MS/ONE/ComplexTypes/ParagraphStyle2007.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <sstream>

#include "shared/utils/Buffer.h"

namespace Korvanth::MSONE {

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

constexpr uint16_t kFontListTag = 0x9081;
constexpr uint16_t kFontTag = 0xC041;
constexpr uint16_t kFormattingListTag = 0x9084;
constexpr uint16_t kFormattingTag = 0x8894;
constexpr uint16_t kAlignTag = 0x9085;
constexpr uint16_t kAlignEntryTag = 0x8895;
constexpr uint16_t kTextRunsTag = 0x90AD;
constexpr uint16_t kRunEntryTag = 0x28AE;

bool u16At(const Bytes2007& b, size_t at, uint16_t& out) {
    if (at > b.size() || b.size() - at < 2) return false;
    out = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    return true;
}

bool u32At(const Bytes2007& b, size_t at, uint32_t& out) {
    if (at > b.size() || b.size() - at < 4) return false;
    out = static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
          (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
    return true;
}

// Where a section starts: at `offset` when its tag is there, otherwise the
// first place from `from` (before `limit`) where the tag's two bytes are.
size_t findTag(const Bytes2007& b, int offset, size_t from, size_t limit, uint16_t tag) {
    uint16_t word = 0;
    if (offset >= 0 && u16At(b, static_cast<size_t>(offset), word) && word == tag) {
        return static_cast<size_t>(offset);
    }
    const size_t end = std::min(limit == 0 ? b.size() : limit, b.size());
    for (size_t at = from; at + 1 < end; ++at) {
        if (u16At(b, at, word) && word == tag) return at;
    }
    return npos;
}

// The declared size of the section at `start`, checked against the blob:
// at least its 6-byte head, and no byte past the end.
bool sectionLength(const Bytes2007& b, size_t start, const char* what, uint32_t& length, std::string& error) {
    uint32_t declared = 0;
    if (!u32At(b, start + 2, declared)) {
        error = std::string(what) + " section is cut short";
        return false;
    }
    const uint64_t occupied = uint64_t{declared} + 2;
    if (declared < 4 || start + occupied > b.size()) {
        error = std::string(what) + " section at offset " + std::to_string(start) + " declares " +
                std::to_string(declared) + " bytes, the blob holds " + std::to_string(b.size());
        return false;
    }
    length = static_cast<uint32_t>(occupied);
    return true;
}

int asOffset(size_t at) {
    return at > static_cast<size_t>(std::numeric_limits<int>::max()) ? -1 : static_cast<int>(at);
}

}  // namespace

int FontSection::Read(const Bytes2007& bytes, int offset, size_t limit) {
    length = 0;
    name.clear();
    const size_t start = findTag(bytes, offset, offset < 0 ? 0 : offset, limit, kFontTag);
    if (start == npos) return -1;
    if (!sectionLength(bytes, start, "font", length, error)) return -1;
    const size_t textLength = length - 6;
    const char* text = reinterpret_cast<const char*>(bytes.data() + start + 6);
    // Files written by OneNote 2007 store the names as UTF-16LE ("C\0a\0..."):
    // read as UTF-8 they would keep a NUL after every letter. Text whose
    // code units mostly have a zero high byte, or that is no valid UTF-8,
    // is read as UTF-16LE; anything else as UTF-8.
    size_t oddZeros = 0;
    for (size_t i = 1; i < textLength; i += 2) {
        if (text[i] == 0) ++oddZeros;
    }
    const bool even = textLength % 2 == 0;
    const bool utf16 = even && textLength >= 2 && oddZeros * 2 >= textLength / 2;
    if (!utf16) name = String(CharBuffer<Encoding::UTF8>(Buffer(text, textLength)));
    if (utf16 || (name.empty() && even && textLength > 0)) {
        name = String(CharBuffer<Encoding::UTF16LE>(Buffer(text, textLength)));
    }
    while (!name.empty() && name.back() == L'\0') name.pop_back();
    return asOffset(start);
}

int FontListSection::Read(const Bytes2007& bytes, int offset) {
    names.clear();
    length = 0;
    const size_t start = findTag(bytes, offset, 0, 0, kFontListTag);
    if (start == npos) return offset;
    if (!sectionLength(bytes, start, "font list", length, error)) return offset;
    const size_t end = start + length;
    size_t at = start + 6;
    while (at < end) {
        FontSection font;
        const int found = font.Read(bytes, asOffset(at), end);
        if (!font.error.empty()) {
            error = font.error;
            return offset;
        }
        if (found < 0) break;
        names.push_back(font.name);
        at = static_cast<size_t>(found) + font.length;
    }
    return asOffset(start);
}

int FormattingSection::Read(const Bytes2007& bytes, int offset, size_t limit) {
    style = StyleDescriptor();
    length = 0;
    const size_t start = findTag(bytes, offset, offset < 0 ? 0 : offset, limit, kFormattingTag);
    if (start == npos) return -1;
    if (!sectionLength(bytes, start, "formatting", length, error)) return -1;
    const size_t end = start + length;
    size_t at = start + 6;
    while (at < end) {
        uint16_t tag = 0;
        if (!u16At(bytes, at, tag) || at + 2 > end) {
            error = "formatting attribute is cut short";
            return -1;
        }
        size_t size = 2;
        switch (tag) {
            case 0x0800:
                style.SetBold(true);
                break;
            case 0x0801:
                style.SetItalic(true);
                break;
            case 0x0802:
                style.SetUnderline(true);
                break;
            case 0x0803:
                style.SetStrikethrough(true);
                break;
            case 0x0805:
                style.SetHyperlink(true);
                break;
            case 0x0810:
                style.SetSubscript(true);
                break;
            case 0x0811:
                style.SetSuperscript(true);
                break;
            case 0x1043:
            case 0x1840:
            case 0x1844:
            case 0x1848:
                size = 4;
                break;
            case 0x2046:
            case 0x2047:
                size = 6;
                break;
            default:
                break;
        }
        if (at + size > end) {
            error = "formatting attribute runs past its section";
            return -1;
        }
        uint16_t value16 = 0;
        uint32_t value32 = 0;
        if (tag == 0x1840 && u16At(bytes, at + 2, value16)) {
            // A font-list index for now; FixFonts puts the name in.
            style.SetFont(String(std::to_wstring(value16)));
        } else if (tag == 0x1844 && u16At(bytes, at + 2, value16)) {
            style.SetFontSize(static_cast<uint16_t>(static_cast<float>(value16) / 10.0f));
        } else if (tag == 0x2046 && u32At(bytes, at + 2, value32)) {
            style.SetFontColor(value32);
        } else if (tag == 0x2047 && u32At(bytes, at + 2, value32)) {
            style.SetHighlight(value32);
        }
        at += size;
    }
    return asOffset(start);
}

int FormattingListSection::Read(const Bytes2007& bytes, int offset) {
    styles.clear();
    length = 0;
    const size_t start = findTag(bytes, offset, 0, 0, kFormattingListTag);
    if (start == npos) return offset;
    if (!sectionLength(bytes, start, "formatting list", length, error)) return offset;
    const size_t end = start + length;
    size_t at = start + 6;
    while (at < end) {
        FormattingSection formatting;
        const int found = formatting.Read(bytes, asOffset(at), end);
        if (!formatting.error.empty()) {
            error = formatting.error;
            return offset;
        }
        if (found < 0) break;
        styles.push_back(formatting.style);
        at = static_cast<size_t>(found) + formatting.length;
    }
    return asOffset(start);
}

int AlignSection::Read(const Bytes2007& bytes, int offset) {
    alignment = 0;
    length = 0;
    const size_t start = findTag(bytes, offset, 0, 0, kAlignTag);
    if (start == npos) return offset;
    if (!sectionLength(bytes, start, "align", length, error)) return offset;
    const size_t end = start + length;
    size_t at = start + 6;
    while (at < end) {
        uint16_t tag = 0;
        uint32_t d = 0;
        if (!u16At(bytes, at, tag) || !u32At(bytes, at + 2, d) || at + 6 > end) {
            error = "align entry is cut short";
            return offset;
        }
        if (tag == kAlignEntryTag && d >= 4) {
            const uint64_t bodyEnd = std::min<uint64_t>(uint64_t{at} + 6 + (d - 4), end);
            ReadAlignBody(bytes, at + 6, static_cast<size_t>(bodyEnd) - (at + 6));
        }
        const uint64_t step = uint64_t{d} + 6;
        at = step > end - at ? end : at + static_cast<size_t>(step);
    }
    return asOffset(start);
}

void AlignSection::ReadAlignBody(const Bytes2007& bytes, size_t first, size_t bodyLength) {
    const size_t end = std::min(first + bodyLength, bytes.size());
    size_t at = first;
    while (at + 2 <= end) {
        uint16_t tag = 0;
        u16At(bytes, at, tag);
        if (tag == 0x1844) {
            uint16_t value = 0;
            if (at + 4 > end || !u16At(bytes, at + 2, value)) break;
            if (value == 2) alignment = 2;
            if (value == 3) alignment = 1;
            at += 4;
        } else {
            at += 2;
        }
    }
}

int TextRunsSection::Read(const Bytes2007& bytes, int offset) {
    runs.clear();
    length = 0;
    const size_t start = findTag(bytes, offset, 0, 0, kTextRunsTag);
    if (start == npos) return offset;
    if (!sectionLength(bytes, start, "text runs", length, error)) return offset;
    const size_t end = start + length;
    size_t at = start + 6;
    while (at + 2 <= end) {
        uint16_t tag = 0;
        u16At(bytes, at, tag);
        if (tag != kRunEntryTag) {
            at += 2;
            continue;
        }
        uint32_t runLength = 0;
        uint32_t index = 0;
        if (at + 10 > end || !u32At(bytes, at + 2, runLength) || !u32At(bytes, at + 6, index)) {
            error = "text run entry is cut short";
            return offset;
        }
        runs.push_back(uint64_t{runLength} | (uint64_t{index} << 32));
        at += 10;
    }
    return asOffset(start);
}

void ParagraphStyle2007::Fail(const std::string& why) {
    error_ = why;
    runStyles.clear();
    cps.clear();
    alignment = 0;
}

bool ParagraphStyle2007::Read(const Bytes2007& blob) {
    error_.clear();
    runStyles.clear();
    cps.clear();
    alignment = 0;

    int at = fontList.Read(blob, 14);
    if (!fontList.error.empty()) return Fail(fontList.error), false;
    at += static_cast<int>(fontList.length);
    at = formattingList.Read(blob, at);
    if (!formattingList.error.empty()) return Fail(formattingList.error), false;
    at += static_cast<int>(formattingList.length);
    at = align.Read(blob, at);
    if (!align.error.empty()) return Fail(align.error), false;
    at += static_cast<int>(align.length);
    alignment = align.alignment;

    // Three optional items whose values nothing uses.
    uint16_t word = 0;
    if (u16At(blob, at, word) && word == 0x208F) at += 4;
    at += 2;
    if (u16At(blob, at, word) && word == 0x88A1) at += 4;
    at += 2;
    if (u16At(blob, at, word) && word == 0x18A9) at += 2;
    at += 2;

    textRuns.Read(blob, at);
    if (!textRuns.error.empty()) return Fail(textRuns.error), false;
    if (!FixTextRuns() || !FixFonts()) return false;
    return true;
}

bool ParagraphStyle2007::FixTextRuns() {
    const auto& styles = formattingList.styles;
    if (textRuns.runs.empty()) {
        if (!styles.empty()) runStyles.push_back(styles.front());
        return true;
    }
    uint64_t sum = 0;
    for (uint64_t run : textRuns.runs) {
        const uint32_t runLength = static_cast<uint32_t>(run & 0xFFFFFFFFu);
        const uint32_t index = static_cast<uint32_t>(run >> 32);
        if (index >= styles.size()) {
            Fail("text run names formatting " + std::to_string(index) + " of " +
                 std::to_string(styles.size()));
            return false;
        }
        sum += runLength;
        if (sum > std::numeric_limits<uint32_t>::max()) {
            Fail("text runs are longer than a paragraph can be");
            return false;
        }
        cps.push_back(static_cast<uint32_t>(sum));
        runStyles.push_back(styles[index]);
    }
    return true;
}

bool ParagraphStyle2007::FixFonts() {
    for (auto& style : runStyles) {
        const String font = style.GetFont();
        if (font.empty()) continue;
        bool numeric = true;
        for (wchar_t c : font) {
            if (!std::iswdigit(c) && !std::iswspace(c)) numeric = false;
        }
        if (!numeric) continue;
        std::wistringstream in(font);
        long long index = -1;
        in >> index;
        if (index < 0 || static_cast<size_t>(index) >= fontList.names.size()) {
            Fail("formatting names font " + std::to_string(index) + " of " +
                 std::to_string(fontList.names.size()));
            return false;
        }
        style.SetFont(fontList.names[static_cast<size_t>(index)]);
    }
    return true;
}

}  // namespace Korvanth::MSONE
