// The two packed layout values: per-level indent distances and the alignment
// word, against fixed bytes and against every outline stored in the native
// fixtures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <list>
#include <vector>

#include "../support/ReadObjectSpace.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"

using namespace OMTest;
using Korvanth::MSONESTORE::PrtFourBytesOfLengthFollowedByData;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> block(std::vector<unsigned char> bytes) {
    auto data = std::make_shared<PrtFourBytesOfLengthFollowedByData>(MSONESTORE::kRgOutlineIndentDistance);
    data->SetData(std::move(bytes));
    return data;
}

const std::vector<unsigned char> kDefaultIndents = {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0x40, 0x3F, 0x00, 0x00, 0x40, 0x3F};

}  // namespace

TEST(OutlineIndentDistance, DefaultListHasItsFixedBytesBothWays) {
    const std::list<float> values = {0.5f, 0.0f, 0.75f, 0.75f};
    auto written = OutlineIndentDistance::Write(&values);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetValueNumber(), 0x1C001C12u);
    EXPECT_EQ(written->GetData(), kDefaultIndents);

    std::list<float> read = {9.0f};
    OutlineIndentDistance::Read(block(kDefaultIndents), read);
    EXPECT_EQ(read, values);
}

TEST(OutlineIndentDistance, ReadEdgeCases) {
    struct Case {
        const char* name;
        std::shared_ptr<PrtFourBytesOfLengthFollowedByData> stored;
        std::list<float> expected;
    };
    const std::list<float> untouched = {7.0f};
    const std::vector<Case> cases = {
        {"nothing stored keeps the list", nullptr, untouched},
        {"empty data keeps the list", block({}), untouched},
        {"count 0 empties the list", block({0, 0, 0, 0}), {}},
        // The count names three values; only one and a half are there.
        {"short data yields the values present", block({3, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0}), {1.0f}},
        {"count byte alone", block({2}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::list<float> out = untouched;
        OutlineIndentDistance::Read(c.stored, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(OutlineIndentDistance, WriteNullAndTooLongLists) {
    EXPECT_EQ(OutlineIndentDistance::Write(nullptr), nullptr);

    const std::list<float> none;
    EXPECT_EQ(OutlineIndentDistance::Write(&none)->GetData(), (std::vector<unsigned char>{0, 0, 0, 0}));

    // 256 values would wrap the count byte to 0 while 1024 bytes of data
    // follow; the list is cut to what the byte can say instead.
    std::list<float> many(256, 1.0f);
    auto written = OutlineIndentDistance::Write(&many);
    ASSERT_EQ(written->GetData().size(), 4u + 4u * 255u);
    EXPECT_EQ(written->GetData()[0], 255);
    std::list<float> back;
    OutlineIndentDistance::Read(written, back);
    EXPECT_EQ(back.size(), 255u);
}

TEST(LayoutAlignment, WordsAndFields) {
    struct Case {
        uint32_t word;
        uint8_t horizontal, horizontalMargin, vertical, verticalMargin, notSet;
        uint32_t encoded;
    };
    const std::vector<Case> cases = {
        {0xFFFFFFFFu, 7, 1, 1, 1, 1, 0x8009000Fu},  // reserved bits are not part of the value
        {0x00000009u, 1, 1, 0, 0, 0, 0x00000009u},  // the outline default
        {0x00000000u, 0, 0, 0, 0, 0, 0x00000000u}, {0x80090105u, 5, 0, 1, 1, 1, 0x80090005u},
        {0x00010000u, 0, 0, 1, 0, 0, 0x00010000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        LayoutAlignment a;
        a.Read(c.word);
        EXPECT_EQ(a.horizontal, c.horizontal);
        EXPECT_EQ(a.horizontalMargin, c.horizontalMargin != 0);
        EXPECT_EQ(a.vertical, c.vertical);
        EXPECT_EQ(a.verticalMargin, c.verticalMargin != 0);
        EXPECT_EQ(a.notDefined, c.notSet != 0);
        EXPECT_EQ(a.GetValue(), c.encoded);
        // What goes back into a file is the word as read.
        EXPECT_EQ(a.GetStoredValue(), c.word);
    }
    EXPECT_EQ(LayoutAlignment().GetValue(), 0u);
}

TEST(LayoutAlignment, ComparesEncodedWordsOnly) {
    LayoutAlignment a, b, c;
    a.Read(0x00000009u);
    b.Read(0x0000FFF9u);  // reserved bits 4-15 differ
    c.Read(0x80000000u);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a < c);  // unsigned order: the not-set flag is the top bit
    EXPECT_FALSE(c < a);

    const std::vector<uint8_t> shortBytes = {0x01, 0x02};
    LayoutAlignment kept;
    kept.Read(0x9u);
    kept.Read(&shortBytes);
    EXPECT_EQ(kept.GetValue(), 0x9u);
    const std::vector<uint8_t> bytes = {0x05, 0x00, 0x01, 0x80};
    kept.Read(&bytes);
    EXPECT_EQ(kept.GetValue(), 0x80010005u);
}

// Every outline a native fixture stores: its indent data decodes, and the
// decoded list encodes back to the same bytes; its alignment words read back
// as stored.
TEST(LayoutValues, EveryStoredOutlineRoundTrips) {
    size_t indentLists = 0;
    size_t alignments = 0;
    size_t defaults = 0;
    for (const auto& path : TestSupport::nativeStores()) {
        if (path.extension() != ".one") continue;
        SCOPED_TRACE(TestSupport::fixtureName(path));
        auto stream = openStore(path, false);
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            ReadSpace read;
            try {
                read = readObjectSpace(*stream, osid);
            } catch (const std::exception&) {
                continue;
            }
            if (!read.space) continue;
            for (FormatObject* node : read.space->FormatObjects_const()) {
                if (node->GetJCID().GetValue() != 0x0006000C) continue;
                PropertyList properties;
                node->GetProperties(properties);
                for (const auto& property : properties) {
                    if (property.GetValue() == 0x1C001C12) {
                        auto stored = property.GetAsDataContainer();
                        ASSERT_TRUE(stored);
                        std::list<float> values;
                        OutlineIndentDistance::Read(stored, values);
                        ASSERT_EQ(values.size(), stored->GetData().at(0));
                        // OneNote leaves whatever was in memory in the three
                        // bytes after the count; the rest encodes back exactly.
                        std::vector<unsigned char> expected = stored->GetData();
                        std::fill(expected.begin() + 1,
                                  expected.begin() + std::min<size_t>(4, expected.size()), 0);
                        EXPECT_EQ(OutlineIndentDistance::Write(&values)->GetData(), expected);
                        if (values == std::list<float>{0.5f, 0.0f, 0.75f, 0.75f}) ++defaults;
                        ++indentLists;
                    } else if (property.GetValue() == 0x14001C3E || property.GetValue() == 0x14001C84) {
                        const uint32_t word = property.GetAsUInt32();
                        LayoutAlignment a;
                        a.Read(word);
                        EXPECT_EQ(a.GetStoredValue(), word);
                        ++alignments;
                    }
                }
            }
        }
    }
    EXPECT_GT(indentLists, 20u);
    EXPECT_GT(alignments, 20u);
    // Most outlines keep the distances a new outline gets.
    EXPECT_GT(defaults, indentLists / 2);
    std::cout << "[ layout   ] " << indentLists << " indent lists (" << defaults << " default), "
              << alignments << " alignment words\n";
}
