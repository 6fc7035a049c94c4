#include <gtest/gtest.h>

#include <array>
#include <list>
#include <map>
#include <stdexcept>
#include <vector>

#include "shared/utils/String.h"

namespace {

using namespace Korvanth;
using namespace std::string_literals;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

String decodeAs(Encoding::ID id, const std::string& raw) {
    switch (id) {
        case Encoding::ASCII:
            return String(CharBuffer<Encoding::ASCII>(raw));
        case Encoding::UTF8:
            return String(CharBuffer<Encoding::UTF8>(raw));
        case Encoding::UTF16LE:
            return String(CharBuffer<Encoding::UTF16LE>(raw));
        case Encoding::UTF16BE:
            return String(CharBuffer<Encoding::UTF16BE>(raw));
        case Encoding::UTF32LE:
            return String(CharBuffer<Encoding::UTF32LE>(raw));
        case Encoding::UTF32BE:
            return String(CharBuffer<Encoding::UTF32BE>(raw));
    }
    return String();
}

std::string encodeAs(Encoding::ID id, const String& s) {
    switch (id) {
        case Encoding::ASCII:
            return s.toASCII();
        case Encoding::UTF8:
            return s.toUTF8();
        case Encoding::UTF16LE:
            return s.toUTF16LE();
        case Encoding::UTF16BE:
            return s.toUTF16BE();
        case Encoding::UTF32LE:
            return s.toUTF32LE();
        case Encoding::UTF32BE:
            return s.toUTF32BE();
    }
    return std::string();
}

const Encoding::ID kAllEncodings[] = {Encoding::ASCII,   Encoding::UTF8,    Encoding::UTF16LE,
                                      Encoding::UTF16BE, Encoding::UTF32LE, Encoding::UTF32BE};

// ---- conversions --------------------------------------------------------------

struct CodecCase {
    const char* what;
    Encoding::ID id;
    std::wstring text;
    std::string encoded;
};

// Each row decodes to `text`, and `text` encodes back to exactly the bytes.
const std::vector<CodecCase> kCodecCases = {
    {"ascii with U+0000 inside", Encoding::ASCII, L"Hi\0!"s, "Hi\0!"s},
    {"utf8 two-byte", Encoding::UTF8, L"caf\u00E9", bytes({'c', 'a', 'f', 0xC3, 0xA9})},
    {"utf8 three-byte", Encoding::UTF8, L"\u20AC", bytes({0xE2, 0x82, 0xAC})},
    {"utf8 astral", Encoding::UTF8, L"\U0001F600", bytes({0xF0, 0x9F, 0x98, 0x80})},
    {"utf8 largest scalar", Encoding::UTF8, L"\U0010FFFF", bytes({0xF4, 0x8F, 0xBF, 0xBF})},
    {"utf8 byte-order mark is a character", Encoding::UTF8, L"\uFEFFa", bytes({0xEF, 0xBB, 0xBF, 'a'})},
    {"utf16le trailing terminator kept", Encoding::UTF16LE, L"A\0"s, bytes({0x41, 0, 0, 0})},
    {"utf16le astral", Encoding::UTF16LE, L"\U0001F600", bytes({0x3D, 0xD8, 0x00, 0xDE})},
    {"utf16le byte-order mark is a character", Encoding::UTF16LE, L"\uFEFFA", bytes({0xFF, 0xFE, 0x41, 0})},
    {"utf16be astral", Encoding::UTF16BE, L"a\U0001F600", bytes({0, 'a', 0xD8, 0x3D, 0xDE, 0x00})},
    {"utf32le", Encoding::UTF32LE, L"a\U0001F600", bytes({'a', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00})},
    {"utf32be", Encoding::UTF32BE, L"a\U0001F600", bytes({0, 0, 0, 'a', 0x00, 0x01, 0xF6, 0x00})},
    {"empty", Encoding::UTF8, L"", ""},
};

TEST(StringCodec, DecodesAndEncodesExactly) {
    for (const CodecCase& c : kCodecCases) {
        SCOPED_TRACE(c.what);
        const String decoded = decodeAs(c.id, c.encoded);
        EXPECT_EQ(static_cast<const std::wstring&>(decoded), c.text);
        EXPECT_EQ(encodeAs(c.id, String(c.text)), c.encoded);
    }
}

TEST(StringCodec, RoundTripsThroughEveryUnicodeEncoding) {
    const String text(L"A\0\u00E9\u20AC\uFFFF\U00010000\U0001F600\U0010FFFF"s);
    for (Encoding::ID id : kAllEncodings) {
        if (id == Encoding::ASCII) continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(decodeAs(id, encodeAs(id, text)), text);
    }
}

struct InvalidInput {
    const char* what;
    Encoding::ID id;
    std::string raw;
};

// Strict decoding: any fault anywhere gives the empty string, never a
// partial text. Each row has valid text before the fault.
const std::vector<InvalidInput> kInvalidInputs = {
    {"ascii high byte", Encoding::ASCII, bytes({'a', 0xE9})},
    {"utf8 bad continuation", Encoding::UTF8, bytes({'a', 0xC3, 0x28})},
    {"utf8 lone continuation", Encoding::UTF8, bytes({'a', 0x80})},
    {"utf8 overlong two-byte", Encoding::UTF8, bytes({'a', 0xC0, 0x80})},
    {"utf8 overlong three-byte", Encoding::UTF8, bytes({'a', 0xE0, 0x80, 0xAF})},
    {"utf8 overlong four-byte", Encoding::UTF8, bytes({'a', 0xF0, 0x80, 0x80, 0xAF})},
    {"utf8 encoded surrogate", Encoding::UTF8, bytes({'a', 0xED, 0xA0, 0x80})},
    {"utf8 beyond U+10FFFF", Encoding::UTF8, bytes({'a', 0xF4, 0x90, 0x80, 0x80})},
    {"utf8 five-byte lead", Encoding::UTF8, bytes({'a', 0xF8, 0x88, 0x80, 0x80, 0x80})},
    {"utf8 truncated sequence", Encoding::UTF8, bytes({'a', 0xE2, 0x82})},
    {"utf16le lone low surrogate", Encoding::UTF16LE, bytes({'a', 0, 0x00, 0xDC})},
    {"utf16le high surrogate at end", Encoding::UTF16LE, bytes({'a', 0, 0x3D, 0xD8})},
    {"utf16le high surrogate before non-low", Encoding::UTF16LE, bytes({0x3D, 0xD8, 'a', 0})},
    {"utf16le odd byte count", Encoding::UTF16LE, bytes({'a', 0, 'b'})},
    {"utf16be lone high surrogate", Encoding::UTF16BE, bytes({0, 'a', 0xD8, 0x3D, 0, 'b'})},
    {"utf32le surrogate", Encoding::UTF32LE, bytes({'a', 0, 0, 0, 0x00, 0xD8, 0, 0})},
    {"utf32le beyond U+10FFFF", Encoding::UTF32LE, bytes({'a', 0, 0, 0, 0x00, 0x00, 0x11, 0})},
    {"utf32le partial unit", Encoding::UTF32LE, bytes({'a', 0, 0, 0, 'b', 0})},
    {"utf32be beyond U+10FFFF", Encoding::UTF32BE, bytes({0, 0, 0, 'a', 0x80, 0, 0, 0})},
};

TEST(StringCodec, InvalidInputGivesTheEmptyString) {
    for (const InvalidInput& c : kInvalidInputs) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decodeAs(c.id, c.raw).empty());
    }
}

TEST(StringCodec, UnencodableTextGivesEmptyBuffers) {
    // ASCII cannot hold é; the UTF-8 form of the same text has five bytes.
    const String cafe(L"caf\u00E9");
    EXPECT_TRUE(cafe.toASCII().empty());
    EXPECT_TRUE(cafe.toASCIIMS().empty());
    EXPECT_EQ(cafe.toUTF8().size(), 5u);

    // Values that are not Unicode scalar values encode nowhere.
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                        static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)}) {
        const String text = String(L"ok") + String(&bad, 1);
        for (Encoding::ID id : kAllEncodings) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(encodeAs(id, text).empty());
        }
        EXPECT_TRUE(text.toUTFMS().empty());
        EXPECT_TRUE(text.utf8().empty());
    }
}

TEST(StringCodec, StoredFormsForTheFileWriters) {
    const String text(L"A\u00E9");
    EXPECT_EQ(text.toUTFMS(), (std::vector<unsigned char>{0x41, 0, 0xE9, 0}));
    EXPECT_EQ(String(L"Ab").toASCIIMS(), (std::vector<unsigned char>{'A', 'b'}));
    EXPECT_EQ(text.utf8(), "A\xC3\xA9");
}

TEST(StringCodec, ConverterIsAllOrNothing) {
    const std::string utf8 = bytes({'a', 0xC3, 0xA9});
    char out[16] = {};
    const String::Converter<Encoding::UTF8, Encoding::UTF32LE> decode;
    EXPECT_EQ(decode(utf8.data(), utf8.size(), out, sizeof out), 8u);
    EXPECT_EQ(std::string(out, 8), bytes({'a', 0, 0, 0, 0xE9, 0, 0, 0}));

    char untouched[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(decode(utf8.data(), utf8.size(), untouched, sizeof untouched), 0u);  // too small
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
    EXPECT_EQ(decode("\xC3", 1, out, sizeof out), 0u);  // invalid

    const String::Converter<Encoding::UTF32LE, Encoding::UTF16BE> encode;
    const std::string utf32 = bytes({0x00, 0xF6, 0x01, 0x00});
    EXPECT_EQ(encode(utf32.data(), utf32.size(), out, sizeof out), 4u);
    EXPECT_EQ(std::string(out, 4), bytes({0xD8, 0x3D, 0xDE, 0x00}));
}

TEST(StringConstruction, WidePointerStopsAtTheTerminatorUnlessCounted) {
    const wchar_t text[] = L"ab\0cd";
    EXPECT_EQ(String(text), L"ab");
    EXPECT_EQ(String(text, 5).size(), 5u);
}

// ---- tests and edits ----------------------------------------------------------

TEST(StringEdits, PrefixAndSuffix) {
    const String s(L"abc");
    EXPECT_TRUE(s.startsWith(L"ab"));
    EXPECT_TRUE(s.startsWith(L""));
    EXPECT_TRUE(s.endsWith(L"bc"));
    EXPECT_TRUE(s.endsWith(L""));
    EXPECT_FALSE(s.startsWith(L"abcd"));
    EXPECT_FALSE(String(L"ab").startsWith(L"abc"));
    EXPECT_FALSE(s.endsWith(L"ab"));
    EXPECT_FALSE(s.endsWith(L"zabc"));
}

TEST(StringEdits, TrimBySetOfCodePoints) {
    struct Case {
        std::wstring input, chars, right, left, both;
    };
    const std::vector<Case> cases = {
        {L"A\0\0"s, L"\0"s, L"A", L"A\0\0"s, L"A"},
        {L" \t x y \t", L"\t ", L" \t x y", L"x y \t", L"x y"},
        {L"xyx", L"yx", L"", L"", L""},
        {L"abc", L"", L"abc", L"abc", L"abc"},
        {L"", L"a", L"", L"", L""},
        {L"\u00E9a\u00E9", L"\u00E9", L"\u00E9a", L"a\u00E9", L"a"},
    };
    for (const Case& c : cases) {
        const String s(c.input), chars(c.chars);
        EXPECT_EQ(s.trimRight(chars), c.right);
        EXPECT_EQ(s.trimLeft(chars), c.left);
        EXPECT_EQ(s.trim(chars), c.both);
        String inPlace(c.input);
        EXPECT_EQ(&inPlace.trimInPlace(chars), &inPlace);
        EXPECT_EQ(inPlace, c.both);
    }
    String r(L"--a--"), l(L"--a--");
    EXPECT_EQ(r.trimRightInPlace(L"-"), L"--a");
    EXPECT_EQ(l.trimLeftInPlace(L"-"), L"a--");
}

TEST(StringEdits, CaseMappingTouchesOnlyAsciiLetters) {
    const String s(L"stra\u00DFe \u00E9 Az[`{@");
    EXPECT_EQ(s.toUpper(), L"STRA\u00DFE \u00E9 AZ[`{@");
    EXPECT_EQ(s.toLower(), L"stra\u00DFe \u00E9 az[`{@");
    String t(L"MiXeD\u00C9");
    t.toLowerInPlace();
    EXPECT_EQ(t, L"mixed\u00C9");
    t.toUpperInPlace();
    EXPECT_EQ(t, L"MIXED\u00C9");
}

TEST(StringEdits, SubstrIsTheStandardOne) {
    EXPECT_EQ(String(L"abcdef").substr(2, 100), L"cdef");
    EXPECT_EQ(String(L"abc").substr(3), L"");
    EXPECT_THROW(String(L"abc").substr(4), std::out_of_range);
}

TEST(StringPaths, Pieces) {
    struct Case {
        std::wstring path, fileName, parent, noExt, extension;
    };
    const std::vector<Case> cases = {
        {L"/notes/a/b.one", L"b.one", L"/notes/a", L"/notes/a/b", L".one"},
        {L"/notes", L"notes", L"/notes", L"/notes", L""},
        {L"x/a", L"a", L"x/a", L"x/a", L""},
        {L"ab/c", L"c", L"ab", L"ab/c", L""},
        {L"c.one", L"c.one", L"c.one", L"c", L".one"},
        {L"a.b/c", L"c", L"a.b", L"a.b/c", L""},
        {L"dir/.cfg", L".cfg", L"dir", L"dir/", L".cfg"},
        {L"C:\\nb\\s.tar.gz", L"s.tar.gz", L"C:\\nb", L"C:\\nb\\s.tar", L".gz"},
        {L"mixed\\sep/x.y", L"x.y", L"mixed\\sep", L"mixed\\sep/x", L".y"},
        {L"dir/", L"", L"dir", L"dir/", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.path).utf8());
        const String p(c.path);
        EXPECT_EQ(p.pathFileName(), c.fileName);
        EXPECT_EQ(p.pathParentDir(), c.parent);
        EXPECT_EQ(p.pathNoExt(), c.noExt);
        EXPECT_EQ(p.pathExtension(), c.extension);
    }
}

TEST(StringJoin, SeparatorOnlyBetweenNeighbours) {
    const String sep(L", ");
    EXPECT_EQ(sep.join(std::vector<String>{}), L"");
    EXPECT_EQ(sep.join(std::vector<String>{L"only"}), L"only");
    EXPECT_EQ(sep.join(std::vector<String>{L"x", L"", L"y"}), L"x, , y");
    EXPECT_EQ(sep.join(std::list<String>{L"a", L"b"}), L"a, b");
    EXPECT_EQ(sep.join(std::array<String, 3>{L"a", L"b", L"c"}), L"a, b, c");
    EXPECT_EQ(String(L"/").join(L"a", L"b"), L"a/b");
    EXPECT_EQ(String(L"/").join(L"a", L"", L"c"), L"a//c");
    EXPECT_EQ(String().join(L"a", L"b"), L"ab");
}

TEST(StringJoin, FirstAndLastOrDefault) {
    EXPECT_EQ(first_or_default({}), L"");
    EXPECT_EQ(last_or_default({}), L"");
    EXPECT_EQ(first_or_default({L"a", L"b"}), L"a");
    EXPECT_EQ(last_or_default({L"a", L"b"}), L"b");
}

TEST(StringValue, OrdersByCodePoint) {
    std::map<String, int> m{{L"\U0001F600", 3}, {L"\u00E9", 2}, {L"z", 1}};
    EXPECT_EQ(m.begin()->second, 1);
    EXPECT_EQ(m.rbegin()->second, 3);
}

// ---- type-name helpers --------------------------------------------------------

namespace alpha::beta {
template <typename T>
struct Box {};
}  // namespace alpha::beta

TEST(TypeNames, TrimNamespaces) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a::b::C", "b::C"}, {"C", "C"}, {"::C", "C"}, {"", ""}, {"::", "::"}, {"b::C", "b::C"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(trimNamespaces(input), expected) << input;
}

TEST(TypeNames, ShortenType) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"alpha::beta::Box<gamma::Item, delta::eps::Pair<zeta::K> >",
         "beta::Box<gamma::Item, Pair<zeta::K> >"},
        {"Korvanth::Leafden::Render::Page::Frame", "Page::Frame"},
        {"a::b::V<x::y::Z>::iterator", "b::V<y::Z>"},
        {"a::F<\tp::Q,r::S>", "a::F<p::Q, r::S>"},
        {"odd>order<", "odd>order<"},
        {"a::b::E<>", "b::E<>"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(shortenType(input), expected) << input;
}

TEST(TypeNames, Demangle) {
    EXPECT_EQ(demangle(typeid(alpha::beta::Box<int>).name()), "(anonymous namespace)::alpha::beta::Box<int>");
    EXPECT_EQ(demangle("not a mangled name"), "not a mangled name");
    EXPECT_EQ(demangle(nullptr), "");
}

TEST(TypeNames, JoinElementsByDelimiter) {
    EXPECT_EQ(_joinElementsByDelimiter({}, ", "), "");
    EXPECT_EQ(_joinElementsByDelimiter({"a"}, ", "), "a");
    EXPECT_EQ(_joinElementsByDelimiter({"a", "", "b"}, "::"), "a::::b");
}

}  // namespace
