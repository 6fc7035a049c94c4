#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "TextPictures.h"
#include "common/ToolsNS/OneStoreIndexer/OneStoreImageIndexer.h"

using namespace ToolsNS;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

TEST(TextRecognition, ReadsEachLineWithLowerLeftFractionRects) {
    auto png = TextPictures::png({"QUICK BROWN FOX", "LAZY DOG JUMPS"});
    auto results = OneStoreImageIndexer().indexImagesFromBytes(png);
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ(lower((*results)[0].text), "quick brown fox");
    EXPECT_EQ(lower((*results)[1].text), "lazy dog jumps");
    for (const auto& r : *results) {
        EXPECT_GT(r.rect.w, 0.2);
        EXPECT_LT(r.rect.h, 0.5);
        EXPECT_GE(r.rect.x, 0.0);
        EXPECT_LE(r.rect.x + r.rect.w, 1.0);
        EXPECT_LE(r.rect.y + r.rect.h, 1.0);
    }
    // The first line stands higher in the picture, so further from the
    // lower-left origin.
    EXPECT_GT((*results)[0].rect.y, (*results)[1].rect.y);
}

TEST(TextRecognition, WhatIsNotAnImageOrTooSmallGivesNothing) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "notes.png", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(OneStoreImageIndexer().indexImages((dir / "notes.png").string()).has_value());
    EXPECT_FALSE(OneStoreImageIndexer().indexImages((dir / "missing.png").string()).has_value());

    // One pixel wide: skipped before recognition.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 100);
    std::string thin;
    cairo_surface_write_to_png_stream(s, TextPictures::appendBytes, &thin);
    cairo_surface_destroy(s);
    EXPECT_FALSE(OneStoreImageIndexer().indexImagesFromBytes(thin).has_value());
}

TEST(TextRecognition, BlankImageGivesEmptyListAndWrapperNothing) {
    auto blank = TextPictures::png({});
    auto results = OneStoreImageIndexer().indexImagesFromBytes(blank);
    ASSERT_TRUE(results.has_value());
    EXPECT_TRUE(results->empty());
    EXPECT_FALSE(MWTextRecognitionWrapper::recognizeTextInImage(blank).has_value());
    EXPECT_FALSE(MWTextRecognitionWrapper::recognizeTextInImage(std::nullopt).has_value());
}

TEST(TextRecognition, WrapperJoinsLinesWithOneSpace) {
    auto text = MWTextRecognitionWrapper::recognizeTextInImage(TextPictures::png({"HELLO", "WORLD"}));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(lower(*text), "hello world");
}

TEST(TextRecognition, ImageClaimingTooManyPixelsIsRefusedBeforeDecoding) {
    // A PNG header claiming 100000 x 100000 pixels, with no image data.
    auto png = TextPictures::png({"X"});
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, 100000);
    put32(20, 100000);
    EXPECT_THROW(OneStoreImageIndexer().indexImagesFromBytes(png), LimitExceeded);
}

TEST(TextRecognition, PassedDeadlineStopsRecognition) {
    Deadline passed(std::chrono::milliseconds(-1));
    EXPECT_THROW(OneStoreImageIndexer(passed).indexImagesFromBytes(TextPictures::png({"HELLO"})),
                 LimitExceeded);
}
