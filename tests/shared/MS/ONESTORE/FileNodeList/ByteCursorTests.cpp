#include <gtest/gtest.h>

#include <vector>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

TEST(ByteCursor, DecodesLittleEndianFieldsAndRefusesToReadPastTheEnd) {
    const std::vector<unsigned char> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                              0x07, 0x08, 0x09, 0x0A, 0x0B};
    InPlaceBytes in{bytes.data(), bytes.size(), 0};
    ByteCursor cursor(in);
    EXPECT_EQ(cursor.u8("x"), 0x01);
    EXPECT_EQ(cursor.u16("x"), 0x0302);
    EXPECT_EQ(cursor.u64("x"), 0x0B0A090807060504ull);
    EXPECT_EQ(cursor.remaining(), 0u);
    in.position = 7;
    EXPECT_EQ(cursor.u32("x"), 0x0B0A0908u);

    struct Case {
        size_t position;
        size_t count;
    } refused[] = {{8, 4}, {11, 1}, {12, 0}, {40, 1}, {0, 12}, {3, ~size_t{0}}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.position);
        in.position = c.position;
        try {
            cursor.take(c.count, "Unexpected end of data");
            EXPECT_EQ(c.count, 0u) << "only an empty read may pass there";
        } catch (const DamagedFileError& error) {
            EXPECT_STREQ(error.what(), "Unexpected end of data");
        }
        EXPECT_EQ(in.position, c.position) << "a refused read moves nothing";
    }
}

}  // namespace
