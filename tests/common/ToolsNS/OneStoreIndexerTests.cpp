#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "FakePageSource.h"
#include "TestSupport.h"
#include "TextPictures.h"
#include "common/ToolsNS/Limits.h"
#include "common/ToolsNS/OneStoreIndexer/MWOneStoreIndexer.h"
#include "common/ToolsNS/OneStoreIndexer/ONEPKDrawer.h"

using namespace ToolsNS;
using FakePage::text;
namespace fs = std::filesystem;

namespace {

const Korvanth::UUIDex kPage(Korvanth::UUID::Create(), 1);

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Points the temporary folder at a scratch folder, so that a test sees
// every file the indexer leaves.
class ScratchTmp {
public:
    ScratchTmp() {
        const char* old = std::getenv("TMPDIR");
        if (old) old_ = old;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~ScratchTmp() {
        if (old_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", old_.c_str(), 1);
    }
    bool empty() const { return fs::is_empty(dir_.path()); }
    const fs::path& path() const { return dir_.path(); }

private:
    TestSupport::TempDir dir_;
    std::string old_;
};

Korvanth::MSONE::PageTextSnippet paragraph(const std::string& id, const std::string& t, uint32_t type,
                                           int order) {
    Korvanth::MSONE::PageTextSnippet s;
    s.objectId = text(id);
    s.text = text(t);
    s.type = type;
    s.order = order;
    return s;
}

}  // namespace

TEST(OneStoreIndexer, PageTextIsCopiedWithTagsTypesAndDates) {
    auto source = std::make_shared<FakePage::Source>();
    auto p = paragraph("{P1}", "Buy milk", 0, 480);
    p.lastModified =
        Korvanth::DateTime(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
    p.tags.push_back({3, text("To Do"), false, true, text("{T1}")});
    p.tags.push_back({13, text("Important"), false, false, text("{T2}")});
    source->view.AddTextSnippet(p);
    source->view.AddTextSnippet(paragraph("{P2}", "odd kind", 65538, 490));
    source->view.AddTextSnippet(text("{I1}"), text("photo.png"),
                                Korvanth::MSONE::PageTextSnippetType::ImageName, text(""), 500);
    source->colour = 0xff00ff00;
    source->hasColour = true;

    MWOneStoreIndexer indexer(source);
    uint32_t colour = 7;
    auto model = indexer.readPage(kPage, std::nullopt, std::nullopt, std::nullopt, &colour);
    EXPECT_EQ(colour, 0xff00ff00u);
    ASSERT_EQ(model.regularContentSnippets.size(), 3u);
    const auto& s = model.regularContentSnippets[0];
    EXPECT_EQ(s.objectId, "{P1}");
    EXPECT_EQ(s.text, "Buy milk");
    EXPECT_EQ(s.order, 480);
    EXPECT_EQ(formatIndexDate(s.objectLastModifiedTime.value()), "2023-11-14T22:13:20Z");
    EXPECT_EQ(s.extendedData, "");
    EXPECT_FALSE(s.fileId.has_value());
    ASSERT_EQ(s.tags.size(), 2u);
    // Shape 3 is a check box, 13 is not: the flag comes from the shape.
    EXPECT_EQ(s.tags[0], (PageTextIndexTag{3, "To Do", true, true, "{T1}"}));
    EXPECT_EQ(s.tags[1], (PageTextIndexTag{13, "Important", false, false, "{T2}"}));
    EXPECT_EQ(model.regularContentSnippets[1].type, PageTextSnippetIndexType::imageContent);  // low 16 bits
    EXPECT_EQ(model.regularContentSnippets[2].type, PageTextSnippetIndexType::imageName);
    EXPECT_EQ(formatIndexDate(model.regularContentSnippets[2].objectLastModifiedTime.value()),
              "1980-01-01T00:00:00Z");
    EXPECT_TRUE(model.imageContentSnippets.empty());
    EXPECT_TRUE(model.inkContentSnippets.empty());
    EXPECT_TRUE(model.fileContentSnippets.empty());
}

TEST(OneStoreIndexer, CheckableShapes) {
    for (int shape = 0; shape <= 143; ++shape) {
        bool expected = (shape >= 1 && shape <= 12) || shape == 28 || shape == 30 || shape == 32 ||
                        shape == 48 || shape == 50 || shape == 52 || shape == 69 || shape == 71 ||
                        shape == 73 || (shape >= 89 && shape <= 99);
        EXPECT_EQ(MWOneStoreIndexer::isCheckableShape(shape), expected) << shape;
    }
}

TEST(OneStoreIndexer, ImagesAreRecognisedSkippedAndAllListed) {
    ScratchTmp tmp;
    auto source = std::make_shared<FakePage::Source>();
    auto words = source->addFile(TextPictures::png({"QUICK BROWN FOX", "LAZY DOG JUMPS"}));
    auto blank = source->addFile(TextPictures::png({}));
    auto known = source->addFile(TextPictures::png({"ALREADY KNOWN"}));
    source->view.AddImage(text("{IMG1}"), words, 100);
    source->view.AddImage(text("{IMG2}"), blank, 200);
    source->view.AddImage(text("{IMG3}"), known, 300);

    MWOneStoreIndexer indexer(source);
    auto model = indexer.readPage(kPage, IdList{"{IMG3}", "{GONE}"}, std::nullopt, std::nullopt, nullptr);
    ASSERT_EQ(model.imageContentSnippets.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& s = model.imageContentSnippets[i];
        EXPECT_EQ(s.objectId, "{IMG1}");
        EXPECT_EQ(s.order, 100);
        EXPECT_EQ(s.type, PageTextSnippetIndexType::imageContent);
        EXPECT_EQ(s.fileId, words.toString(Korvanth::String(L"D")).utf8());
        EXPECT_EQ(formatIndexDate(s.objectLastModifiedTime.value()), "1980-01-01T00:00:00Z");
        auto rect = nlohmann::json::parse(s.extendedData.value());
        EXPECT_EQ(rect.size(), 4u);
        for (const char* k : {"x", "y", "w", "h"}) EXPECT_TRUE(rect[k].is_number()) << k;
    }
    EXPECT_EQ(lower(model.imageContentSnippets[0].text), "quick brown fox");
    EXPECT_EQ(lower(model.imageContentSnippets[1].text), "lazy dog jumps");
    EXPECT_EQ(model.imageIdsToPurgeIndex, IdList{"{GONE}"});
    // The skipped image was never copied out.
    EXPECT_EQ(source->extractedPaths.size(), 2u);
    EXPECT_TRUE(tmp.empty());
}

TEST(OneStoreIndexer, AttachmentsReadInPrivateFilesThatAreRemoved) {
    ScratchTmp tmp;
    auto source = std::make_shared<FakePage::Source>();
    auto txt = source->addFile("meeting notes\n");
    auto pdf = source->addFile(TextPictures::pdf({"Alpha", "Beta"}));
    auto zip = source->addFile("PK\x03\x04");
    auto hostile = source->addFile("plain words");
    source->view.AddFile(text("{F1}"), txt, text("txt"), 10);
    source->view.AddFile(text("{F2}"), pdf, text("pdf"), 20);
    source->view.AddFile(text("{F3}"), zip, text("zip"), 30);
    source->view.AddFile(text("{F4}"), hostile, text("/../../t.x/t"), 40);

    std::vector<mode_t> folderModes;
    source->onExtract = [&](const Korvanth::UUID&, const std::string& path) {
        struct stat st;
        ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &st), 0);
        folderModes.push_back(st.st_mode & 0777);
        EXPECT_EQ(fs::path(path).parent_path().parent_path(), tmp.path());
    };
    MWOneStoreIndexer indexer(source);
    auto model = indexer.readPage(kPage, std::nullopt, std::nullopt, std::nullopt, nullptr);
    ASSERT_EQ(model.fileContentSnippets.size(), 3u);
    EXPECT_EQ(model.fileContentSnippets[0].text, "meeting notes\n");
    EXPECT_EQ(model.fileContentSnippets[0].type, PageTextSnippetIndexType::fileContent);
    EXPECT_EQ(model.fileContentSnippets[0].fileId, txt.toString(Korvanth::String(L"D")).utf8());
    EXPECT_EQ(model.fileContentSnippets[0].extendedData, "");
    EXPECT_EQ(model.fileContentSnippets[1].text, "Alpha\nBeta\n");
    // Only letters and digits of a stored extension reach the file name.
    EXPECT_EQ(model.fileContentSnippets[2].objectId, "{F4}");
    EXPECT_EQ(fs::path(source->extractedPaths[3]).extension(), ".txt");
    for (auto mode : folderModes) EXPECT_EQ(mode, 0700u);
    EXPECT_TRUE(tmp.empty());
}

TEST(OneStoreIndexer, FailedExtractionEndsThePageAndLeavesNoFiles) {
    ScratchTmp tmp;
    auto source = std::make_shared<FakePage::Source>();
    source->view.AddFile(text("{F1}"), source->addFile("fine"), text("txt"), 10);
    source->view.AddFile(text("{F2}"), Korvanth::UUID::Create(), text("txt"), 20);  // no data
    MWOneStoreIndexer indexer(source);
    EXPECT_THROW(indexer.readPage(kPage, std::nullopt, std::nullopt, std::nullopt, nullptr),
                 std::runtime_error);
    EXPECT_TRUE(tmp.empty());
}

TEST(OneStoreIndexer, DataOutsideTheSectionAndLimitsLeaveObjectsOutButNotThePage) {
    ScratchTmp tmp;
    auto source = std::make_shared<FakePage::Source>();
    auto outside = source->addFile("never read");
    auto fine = source->addFile("kept text");
    // A PNG that claims more pixels than the cap.
    auto png = TextPictures::png({"X"});
    for (int i = 0; i < 4; ++i) png[16 + i] = png[20 + i] = static_cast<char>(i == 1 ? 0x01 : 0x00);
    auto huge = source->addFile(png);
    source->view.AddFile(text("{OUT}"), outside, text("txt"), 10);
    source->view.AddFile(text("{OK}"), fine, text("txt"), 20);
    source->view.AddImage(text("{HUGE}"), huge, 30);
    source->onExtract = [&](const Korvanth::UUID& id, const std::string&) {
        if (id == outside) throw ExternalFileUnavailable("file data stored beside the section");
    };
    MWOneStoreIndexer indexer(source);
    auto model = indexer.readPage(kPage, std::nullopt, std::nullopt, std::nullopt, nullptr);
    ASSERT_EQ(model.fileContentSnippets.size(), 1u);
    EXPECT_EQ(model.fileContentSnippets[0].objectId, "{OK}");
    ASSERT_EQ(indexer.leftOut().size(), 2u);
    EXPECT_NE(indexer.leftOut()[0].find("{HUGE}"), std::string::npos);
    EXPECT_NE(indexer.leftOut()[1].find("{OUT}"), std::string::npos);
    EXPECT_TRUE(tmp.empty());
}

TEST(OneStoreIndexer, InkDrawingScale) {
    struct Case {
        double w, h, scale;
    };
    const std::vector<Case> cases{
        {1000, 1000, 2.0}, {3000, 2000, std::sqrt(8388608.0 / 6000000.0)}, {0, 5000, 2.0}, {5000, 0, 2.0},
        {1448, 1448, 2.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MWOneStoreIndexer::inkDrawingScale(c.w, c.h), c.scale, 1e-12) << c.w;
    EXPECT_NEAR(MWOneStoreIndexer::inkDrawingScale(3000, 2000), 1.1824, 1e-4);
}

TEST(OneStoreIndexer, InkDrawerKeepsToThePixelCap) {
    ONEPKDrawer drawer;
    drawer.beginInkDrawing();
    EXPECT_FALSE(drawer.endInkDrawing(2.0, false, 100, 100).has_value());  // no strokes
    InkStroke line{{{0, 0}, {100, 100}}, 2};
    drawer.addStrokes({line}, 0, 0, 1, 1);
    auto png = drawer.endInkDrawing(MWOneStoreIndexer::inkDrawingScale(3000, 2000), false, 3000, 2000);
    ASSERT_TRUE(png.has_value());
    // Width and height from the PNG header.
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>((*png)[at + i]);
        return v;
    };
    EXPECT_LE(static_cast<double>(be32(16)) * be32(20), Limits::kMaxInkPixels * 1.01);
    drawer.addStrokes({line}, 0, 0, 1, 1);
    EXPECT_THROW(drawer.endInkDrawing(2.0, false, 1e6, 1), LimitExceeded);
}

namespace {

// Handwriting stand-in: the outlines of printed letters as strokes, their
// coordinates multiplied by `factor`.
std::vector<InkStroke> letterStrokes(const char* words, double factor) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 40);
    cairo_move_to(cr, 10, 50);
    cairo_text_path(cr, words);
    cairo_path_t* path = cairo_copy_path_flat(cr);
    std::vector<InkStroke> strokes;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const auto& d = path->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO) strokes.push_back({{}, 2.5 * factor});
        if ((d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO) && !strokes.empty())
            strokes.back().points.push_back(
                {path->data[i + 1].point.x * factor, path->data[i + 1].point.y * factor});
        if (d.header.type == CAIRO_PATH_CLOSE_PATH && !strokes.empty() && !strokes.back().points.empty())
            strokes.back().points.push_back(strokes.back().points.front());
    }
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return strokes;
}

}  // namespace

TEST(OneStoreIndexer, InkIsDrawnRecognisedAndListed) {
    InkDrawing ink;
    ink.containerId = "{INK1}";
    ink.bounds = {0, 0, 300, 70};
    ink.strokes = letterStrokes("INK WORDS", 1);

    auto source = std::make_shared<FakePage::Source>();
    int a = 0, b = 0;
    auto* first = reinterpret_cast<Korvanth::MSONE::JcidInkContainer*>(&a);
    auto* second = reinterpret_cast<Korvanth::MSONE::JcidInkContainer*>(&b);
    source->inks[first] = ink;
    source->inks[second] = InkDrawing{"{INK2}", {0, 0, 10, 10}, 1, 1, {}};  // no strokes
    source->view.AddInkContainer(first, 77);
    source->view.AddInkContainer(second, 78);

    MWOneStoreIndexer indexer(source);
    auto model = indexer.readPage(kPage, std::nullopt, IdList{"{INK3}"}, std::nullopt, nullptr);
    ASSERT_FALSE(model.inkContentSnippets.empty());
    std::string joined;
    for (const auto& snippet : model.inkContentSnippets) {
        EXPECT_EQ(snippet.objectId, "{INK1}");
        EXPECT_EQ(snippet.order, 77);
        EXPECT_EQ(snippet.type, PageTextSnippetIndexType::ink);
        EXPECT_FALSE(snippet.fileId.has_value());
        EXPECT_TRUE(snippet.extendedData.has_value());
        joined += lower(snippet.text);
    }
    EXPECT_NE(joined.find("ink"), std::string::npos) << joined;
    EXPECT_EQ(model.inkIdsToPurgeIndex, IdList{"{INK3}"});

    // A skipped container is not drawn.
    auto skipped = indexer.readPage(kPage, std::nullopt, IdList{"{INK1}"}, std::nullopt, nullptr);
    EXPECT_TRUE(skipped.inkContentSnippets.empty());
    EXPECT_TRUE(skipped.inkIdsToPurgeIndex.empty());
}

TEST(OneStoreIndexer, ScaledInkIsDrawnWholeWithHighlighterUnderneath) {
    // Strokes stored at half size in an ink node that doubles them: the
    // picture must take the scaled size, or the right and lower halves of
    // the writing are cut off. A highlighter stroke drawn last in the list
    // across the words must not cover them.
    InkDrawing ink;
    ink.containerId = "{SCALED}";
    ink.bounds = {0, 0, 150, 35};
    ink.scaleX = ink.scaleY = 2;
    InkStroke marker{{{0, 20}, {150, 20}}, 20};
    marker.highlighter = true;
    ink.strokes = letterStrokes("INK WORDS", 0.5);
    ink.strokes.push_back(marker);
    auto source = std::make_shared<FakePage::Source>();
    int a = 0;
    auto* container = reinterpret_cast<Korvanth::MSONE::JcidInkContainer*>(&a);
    source->inks[container] = ink;
    source->view.AddInkContainer(container, 1);
    auto model = MWOneStoreIndexer(source).readPage(kPage, std::nullopt, std::nullopt, std::nullopt, nullptr);
    std::string joined;
    for (const auto& snippet : model.inkContentSnippets) joined += lower(snippet.text) + " ";
    EXPECT_NE(joined.find("words"), std::string::npos) << joined;
}

TEST(OneStoreIndexer, TempFileNamesKeepOnlySafeExtensionCharacters) {
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases{{"pdf", "pdf"},         {"../../x", "x"},
                                  {"a/b\\c", "abc"},      {"", ""},
                                  {"t\xc3\xa9xt", "txt"}, {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
                                  {"tar.gz", "targz"}};
    for (const auto& c : cases) EXPECT_EQ(PrivateTempFolder::sanitizeExtension(c.in), c.out) << c.in;
}
