// Packed 2007 paragraph styles: blobs taken from a real 2007 section decode
// into their runs, fonts and sizes; the section readers behave at their
// edges; and damaged blobs are refused without reading outside the bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/ParagraphStyle2007.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;

namespace {

Bytes2007 hex(const std::string& text) {
    Bytes2007 out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

void put16(Bytes2007& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes2007& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// A section: tag, L (= body + 4), body.
Bytes2007 section(uint16_t tag, const Bytes2007& body) {
    Bytes2007 b;
    put16(b, tag);
    put32(b, static_cast<uint32_t>(body.size() + 4));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
Bytes2007 cat(std::initializer_list<Bytes2007> parts) {
    Bytes2007 out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes2007 header() {
    return Bytes2007(14, 0);
}

// The packed styles of the paragraph of OneNote2007.one that has two runs
// (bytes as stored in the file).
const char* const kTwoRunBlob =
    "ffffffff8c00000080883e00000081901800000041c012000000430061006c00"
    "6900620072006900849018000000948812000000401800004418dc0046200000"
    "00ff8f20ce19000ca1882e000000a8c00e000000ad9018000000ae2808000000"
    "00000000ae280100000000000000a3801c000000000000000000000000000000"
    "000000000000000000000000000000800200c91c0014c81c001c540000000500"
    "00000000000000";

// One of its paragraphs without a text-runs section.
const char* const kOneRunBlob =
    "ffffffff8600000080884a00000081901800000041c012000000430061006c00"
    "6900620072006900849018000000948812000000401800004418dc0046200000"
    "00ff85900a0000009588040000008f20ce19000ca18816000000a8c008000000"
    "a9180000ac180000a3801c000000000000000000000000000000000000000000"
    "000000000000000000800200c91c0014c81c001c600000000500000000000000"
    "00";

}  // namespace

TEST(ParagraphStyle2007, RealBlobsDecodeIntoRunsAndFonts) {
    ParagraphStyle2007 two;
    ASSERT_TRUE(two.Read(hex(kTwoRunBlob))) << two.error();
    EXPECT_EQ(two.cps, (std::list<uint32_t>{8, 9}));
    ASSERT_EQ(two.runStyles.size(), 2u);
    for (const auto& style : two.runStyles) {
        // Stored as UTF-16LE in the file: no NUL may survive in the name.
        EXPECT_EQ(style.GetFont(), String(L"Calibri"));
        EXPECT_EQ(style.GetFontSize(), 22);
        EXPECT_EQ(style.GetFontColor(), 0xFF000000u);
        EXPECT_FALSE(style.boldSetted());
    }
    EXPECT_EQ(two.alignment, 0);

    ParagraphStyle2007 one;
    ASSERT_TRUE(one.Read(hex(kOneRunBlob))) << one.error();
    EXPECT_TRUE(one.cps.empty());
    ASSERT_EQ(one.runStyles.size(), 1u);
    EXPECT_EQ(one.runStyles[0].GetFont(), String(L"Calibri"));
    EXPECT_EQ(one.fontList.names.size(), 1u);
}

TEST(ParagraphStyle2007, SectionsDecodeAsLaidOut) {
    // Two fonts, each a UTF-8 name and one NUL.
    const Bytes2007 fonts = section(
        0x9081, cat({section(0xC041, hex("417269616c00")), section(0xC041, hex("56657264616e6100"))}));
    // Formatting 0: italic. Formatting 1: bold, font 1, size 220 tenths.
    Bytes2007 bold;
    put16(bold, 0x0800);
    put16(bold, 0x1840);
    put16(bold, 1);
    put16(bold, 0x1844);
    put16(bold, 220);
    const Bytes2007 formattings = section(0x9084, cat({section(0x8894, hex("0108")), section(0x8894, bold)}));
    Bytes2007 alignBody;
    put16(alignBody, 0x1844);
    put16(alignBody, 3);
    Bytes2007 alignEntry;
    put16(alignEntry, 0x8895);
    put32(alignEntry, static_cast<uint32_t>(alignBody.size() + 4));
    alignEntry.insert(alignEntry.end(), alignBody.begin(), alignBody.end());
    const Bytes2007 align = section(0x9085, alignEntry);
    Bytes2007 runs;
    for (auto [length, index] : {std::pair<uint32_t, uint32_t>{3, 1}, {4, 0}}) {
        put16(runs, 0x28AE);
        put32(runs, length);
        put32(runs, index);
    }
    // The runs section is not where the optional items end: it is searched.
    const Bytes2007 blob =
        cat({header(), fonts, formattings, align, hex("0000000000000000"), section(0x90AD, runs)});

    ParagraphStyle2007 decoded;
    ASSERT_TRUE(decoded.Read(blob)) << decoded.error();
    EXPECT_EQ(decoded.fontList.names, (std::vector<String>{String(L"Arial"), String(L"Verdana")}));
    EXPECT_EQ(decoded.cps, (std::list<uint32_t>{3, 7}));
    ASSERT_EQ(decoded.runStyles.size(), 2u);
    EXPECT_TRUE(decoded.runStyles[0].GetBold());
    EXPECT_EQ(decoded.runStyles[0].GetFont(), String(L"Verdana"));
    EXPECT_EQ(decoded.runStyles[0].GetFontSize(), 22);
    EXPECT_TRUE(decoded.runStyles[1].GetItalic());
    EXPECT_FALSE(decoded.runStyles[1].fontSetted());
    EXPECT_EQ(decoded.alignment, 1);

    // Align values: 3 gives 1, 2 gives 2, anything else leaves 0.
    for (auto [value, expected] : {std::pair<uint16_t, uint8_t>{3, 1}, {2, 2}, {0, 0}}) {
        AlignSection section;
        Bytes2007 body;
        put16(body, 0x1844);
        put16(body, value);
        section.ReadAlignBody(body, 0, body.size());
        EXPECT_EQ(section.alignment, expected) << value;
    }
}

TEST(ParagraphStyle2007, MissingSectionsLeaveTheirPartEmpty) {
    ParagraphStyle2007 decoded;
    ASSERT_TRUE(decoded.Read(header()));
    EXPECT_TRUE(decoded.runStyles.empty());
    EXPECT_TRUE(decoded.cps.empty());
    EXPECT_EQ(decoded.alignment, 0);
    ASSERT_TRUE(decoded.Read({}));
    EXPECT_TRUE(decoded.runStyles.empty());
}

TEST(ParagraphStyle2007, DamagedBlobsAreRefusedWithAReason) {
    const Bytes2007 fonts = section(0x9081, section(0xC041, hex("417269616c00")));
    const Bytes2007 oneFormatting = section(0x9084, section(0x8894, hex("0008")));
    Bytes2007 runBeyond;
    put16(runBeyond, 0x28AE);
    put32(runBeyond, 2);
    put32(runBeyond, 5);  // there is one formatting only
    Bytes2007 fontBeyond;
    put16(fontBeyond, 0x1840);
    put16(fontBeyond, 4);  // there is one font only

    Bytes2007 truncatedList = cat({header(), fonts});
    truncatedList[14 + 2] = 0xFF;  // the font list declares far more bytes than exist

    Bytes2007 cutRun;
    put16(cutRun, 0x28AE);
    put32(cutRun, 2);
    Bytes2007 cutRunSection = section(0x90AD, cutRun);

    const std::vector<std::pair<const char*, Bytes2007>> cases = {
        {"declared length past the end", truncatedList},
        {"run names a missing formatting", cat({header(), fonts, oneFormatting, section(0x90AD, runBeyond)})},
        {"formatting names a missing font",
         cat({header(), fonts, section(0x9084, section(0x8894, fontBeyond))})},
        {"run entry cut short", cat({header(), fonts, oneFormatting, cutRunSection})},
        {"attribute runs past its section",
         cat({header(), fonts, section(0x9084, section(0x8894, hex("4620")))})},
    };
    for (const auto& [what, blob] : cases) {
        SCOPED_TRACE(what);
        ParagraphStyle2007 decoded;
        EXPECT_FALSE(decoded.Read(blob));
        EXPECT_FALSE(decoded.error().empty());
        EXPECT_TRUE(decoded.runStyles.empty());
        EXPECT_TRUE(decoded.cps.empty());
    }
    // Every prefix of a real blob decodes or is refused; none reads past it.
    const Bytes2007 real = hex(kTwoRunBlob);
    for (size_t n = 0; n <= real.size(); ++n) {
        ParagraphStyle2007 decoded;
        decoded.Read(Bytes2007(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(n)));
    }
}
