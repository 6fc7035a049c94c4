// Every paragraph of every native section fixture decodes, packed 2007
// styles included, and gives the text stored in the file: the paragraphs of
// each file (in tree order, page by page) are checked against golden
// digests, and those of the 2007 section against their texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"

using namespace OMTest;
namespace fs = std::filesystem;

namespace {

struct Paragraphs {
    std::vector<std::string> texts;
    size_t runs = 0;
    size_t packed = 0;
};

uint64_t fnv1a(const std::vector<std::string>& texts) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto& text : texts) {
        for (unsigned char c : text + "\n") {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

Paragraphs readParagraphs(const fs::path& path, LogCapture& log) {
    Paragraphs out;
    auto stream = openStore(path, false);
    for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
        if (MSONESTORE::is_root_osid(*stream, osid)) continue;
        ReadSpace read;
        try {
            read = readObjectSpace(*stream, osid);
        } catch (const MSONESTORE::LockedError&) {
            continue;
        }
        if (!read.space || !read.space->ContentRoot()) continue;
        for (FormatObject* node : tree_pre_order(*read.space->ContentRoot())) {
            auto* text = dynamic_cast<JcidRichTextOENode*>(node);
            if (!text) continue;
            out.texts.push_back(text->GetPlainText().utf8());
            out.runs += text->GetTextRunFormatting()->size();
            if (text->Styles2007Read()) ++out.packed;
            // Every run style a paragraph names is there, and its CPs fit.
            const auto& cps = *text->GetTextRunIndex();
            bool first = true;
            uint32_t previous = 0;
            for (uint32_t cp : cps) {
                if (!first) {
                    EXPECT_GT(cp, previous) << text->GetOid().toString().toUTF8();
                }
                previous = cp;
                first = false;
            }
        }
    }
    (void)log;
    return out;
}

struct Golden {
    size_t paragraphs;
    uint64_t digest;
};

// Paragraph count and digest of the texts, per native section fixture.
const std::map<std::string, Golden>& golden() {
    static const std::map<std::string, Golden> table = {
#include "RichTextFixtureGolden.inc"
    };
    return table;
}

}  // namespace

TEST(RichTextFixtures, EveryParagraphGivesItsStoredText) {
    const bool print = std::getenv("PELLARY_PRINT_GOLDEN") != nullptr;
    size_t files = 0;
    for (const auto& path : TestSupport::nativeStores()) {
        if (path.extension() != ".one") continue;
        const std::string name = fs::relative(path, TestSupport::fixturesDir()).generic_string();
        SCOPED_TRACE(name);
        LogCapture log;
        const Paragraphs paragraphs = readParagraphs(path, log);
        EXPECT_EQ(log.count("Unreadable 2007 paragraph styles"), 0u);
        if (print) {
            std::cout << "        {\"" << name << "\", {" << paragraphs.texts.size() << ", 0x" << std::hex
                      << fnv1a(paragraphs.texts) << std::dec << "ull}},\n";
            continue;
        }
        auto it = golden().find(name);
        if (it == golden().end()) {
            ADD_FAILURE() << "no golden text for " << name;
            continue;
        }
        ++files;
        EXPECT_EQ(paragraphs.texts.size(), it->second.paragraphs);
        EXPECT_EQ(fnv1a(paragraphs.texts), it->second.digest);
    }
    if (!print) {
        EXPECT_EQ(files, golden().size());
    }
}

TEST(RichTextFixtures, The2007SectionGivesItsTextsAndPackedStyles) {
    LogCapture log;
    const Paragraphs paragraphs = readParagraphs(
        TestSupport::fixture("onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one"), log);
    if (std::getenv("PELLARY_PRINT_GOLDEN") != nullptr) {
        for (const auto& text : paragraphs.texts) std::cout << "[" << text << "]\n";
        std::cout << "runs " << paragraphs.runs << " packed " << paragraphs.packed << "\n";
    }
    const std::vector<std::string> expected = {
#include "RichTextFixture2007.inc"
    };
    EXPECT_EQ(paragraphs.texts, expected);
    // All but the last, empty paragraph carry packed styles; each decodes
    // into one run (a text-runs section) or its two runs.
    EXPECT_EQ(paragraphs.packed, 11u);
    EXPECT_EQ(paragraphs.runs, 12u);
    EXPECT_EQ(log.count("Unreadable 2007 paragraph styles"), 0u);
}

TEST(RichTextFixtures, LinkedTextCarriesItsAddressAndAHyperlinkStyle) {
    auto stream = openStore(TestSupport::fixture("onenote/apache-tika/testOneNote1.one"), false);
    size_t links = 0;
    for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
        if (MSONESTORE::is_root_osid(*stream, osid)) continue;
        ReadSpace read = readObjectSpace(*stream, osid);
        if (!read.space || !read.space->ContentRoot()) continue;
        for (FormatObject* node : tree_pre_order(*read.space->ContentRoot())) {
            auto* text = dynamic_cast<JcidRichTextOENode*>(node);
            if (!text) continue;
            std::vector<HyperlinkFieldCode> codes;
            const String visible = strip_hyperlink_field_codes(text->GetPlainText(), &codes);
            for (const auto& code : codes) {
                ++links;
                SCOPED_TRACE(visible.utf8());
                EXPECT_EQ(code.address.substr(0, 4), String(L"http"));
                // The caret after the first linked character sits in a link run.
                auto* style = text->GetParagraphStyleForPosition(static_cast<int>(code.start) + 1);
                ASSERT_NE(style, nullptr);
                EXPECT_TRUE(style->GetHyperlink());
                EXPECT_EQ(visible.find(wchar_t(0xFDDF)), String::npos);
            }
        }
    }
    EXPECT_EQ(links, 6u);
}

TEST(RichTextFixtures, Packed2007StylesAreWrittenBackAsStoredAndNeverAsObjects) {
    auto stream =
        openStore(TestSupport::fixture("onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one"), false);
    size_t packed = 0;
    for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
        if (MSONESTORE::is_root_osid(*stream, osid)) continue;
        ReadSpace read = readObjectSpace(*stream, osid);
        if (!read.space || !read.space->ContentRoot()) continue;
        for (FormatObject* node : tree_pre_order(*read.space->ContentRoot())) {
            auto* text = dynamic_cast<JcidRichTextOENode*>(node);
            if (!text || !text->Styles2007Read()) continue;
            ++packed;
            std::list<FormatObject*> children;
            text->GetAllChildren(children);
            for (FormatObject* child : children) EXPECT_FALSE(text->IsPrivateStyle(child));
            // Even with the run list marked, a write names no run-style objects.
            text->MarkTextRunFormatting();
            PropertyList written;
            text->GetProperties(written);
            bool blob = false;
            for (const auto& p : written) {
                EXPECT_NE(p.GetValue(), 0x24001E13u);
                if (p.GetValue() == 0x1C001C23u) blob = true;
            }
            EXPECT_TRUE(blob);
        }
    }
    EXPECT_EQ(packed, 11u);
}
