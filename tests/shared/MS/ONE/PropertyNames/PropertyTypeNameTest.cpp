#include <gtest/gtest.h>

#include "shared/MS/ONE/PropertyNames/PropertyTypeName.h"

using Korvanth::MSONE::PropertyTypeName;

TEST(PropertyTypeName, NamesKnownValuesAndFallsBackToDecimal) {
    struct Case {
        int32_t value;
        const char* name;
    };
    for (const Case& c :
         {Case{0x1C001C12, "RgOutlineIndentDistance"}, Case{0x1C001D66, "TableColumnWidths"},
          Case{0x1C001D7D, "TableColumnsLocked"}, Case{0x1C001DBE, "UnknownProperty1"},
          Case{0x04003489, "NoteTagStates1"},                                         // first entry
          Case{0x40003499, "TextRunData"},                                            // last entry
          Case{0x24001C1F, "ContentChildNodesOf[?]"}, Case{0x14001C99, "335551641"},  // not in the table
          Case{0, "0"}, Case{-1, "-1"}}) {
        EXPECT_EQ(PropertyTypeName(c.value), c.name) << std::hex << c.value;
    }
}
