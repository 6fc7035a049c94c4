// Tables whose columns changed on both sides of a merge, on copies of a real
// section: the merged rows hold one cell per column in the destination's
// order, the width list fits, and the table validators agree.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <vector>

#include "../../support/ReadObjectSpace.h"
#include "ObjectMergeSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/TableNode.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/Utils/Merge/TableMerge.h"

using namespace ObjectMergeSupport;
namespace fs = std::filesystem;
using ONE::JcidTableNode;

namespace {

const char* const kSection = "onenote/apache-tika/testOneNote2.one";

struct TableState {
    std::vector<std::vector<UUIDex>> rows;
    std::list<float> widths;
    uint32_t columns = 0;
    bool valid = false;
};

JcidTableNode* findTable(ONE::ObjectSpace& space) {
    if (!space.ContentRoot()) return nullptr;
    for (ONE::FormatObject* node : ONE::tree_pre_order(*space.ContentRoot()))
        if (auto* table = dynamic_cast<JcidTableNode*>(node)) return table;
    return nullptr;
}

// The page that holds a table, and that table's identifier.
std::pair<UUIDex, UUIDex> pageWithTable(const fs::path& path) {
    auto store = TestSupport::openStore(path);
    std::pair<UUIDex, UUIDex> found;
    STORE::read_children(*store, [&](const UUIDex& osid) {
        if (found.first != UUIDex::Empty()) return;
        auto read = OMTest::readObjectSpace(*store, osid);
        if (!read.space) return;
        if (auto* table = findTable(*read.space)) found = {osid, table->GetOid()};
    });
    return found;
}

// Edits the page's table through the node classes and saves the changed
// nodes as one new revision.
void editTable(const fs::path& path, const UUIDex& page, const std::function<void(JcidTableNode&)>& edit) {
    auto store = TestSupport::openStore(path, true);
    auto read = OMTest::readObjectSpace(*store, page);
    ASSERT_TRUE(read.space);
    JcidTableNode* table = findTable(*read.space);
    ASSERT_TRUE(table);
    edit(*table);
    std::vector<ONE::FormatObject*> changed;
    ONE::format_object_gather_changes(read.space->ContentRoot().get(), changed);
    STORE::ObjectsVector objects;
    for (ONE::FormatObject* node : changed) objects.push_back(node->GetObjectSpaceObject());
    MergeSupport::save(*store, page, objects);
}

TableState stateOf(const fs::path& path, const UUIDex& page) {
    auto store = TestSupport::openStore(path);
    auto read = OMTest::readObjectSpace(*store, page);
    TableState state;
    JcidTableNode* table = read.space ? findTable(*read.space) : nullptr;
    if (!table) return state;
    for (ONE::JcidTableRowNode* row : table->Rows())
        state.rows.emplace_back(row->CellIDs().begin(), row->CellIDs().end());
    state.widths = *table->GetTableColumnWidths();
    state.columns = table->GetColumnCount();
    state.valid = ONE::validate_tables(read.revision);
    return state;
}

struct Copies {
    TestSupport::TempDir dir;
    fs::path dst, src;
    Copies() {
        dst = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "dst.one");
        src = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "src.one");
    }
};

}  // namespace

TEST(TableMerge, ColumnsChangedOnBothSidesEndInOneColumnOrder) {
    Copies copies;
    const auto [page, tableId] = pageWithTable(copies.dst);
    ASSERT_NE(page, UUIDex::Empty());
    const TableState base = stateOf(copies.dst, page);
    ASSERT_GE(base.columns, 2u);
    ASSERT_TRUE(base.valid);

    // The destination inserts a column at position 1 and the source adds a
    // row: the new row gets an empty cell in the new column.
    editTable(copies.dst, page, [](JcidTableNode& table) { table.InsertTableColumn(1); });
    editTable(copies.src, page, [](JcidTableNode& table) { table.AddTableRow(); });
    const TableState mine = stateOf(copies.dst, page);
    ASSERT_TRUE(mergeSections(copies.src, copies.dst));

    const TableState merged = stateOf(copies.dst, page);
    ASSERT_EQ(merged.rows.size(), base.rows.size() + 1);
    EXPECT_EQ(merged.columns, base.columns + 1);
    EXPECT_EQ(merged.widths, mine.widths);
    for (size_t r = 0; r < merged.rows.size(); ++r) {
        ASSERT_EQ(merged.rows[r].size(), base.columns + 1) << "row " << r;
        if (r < mine.rows.size()) EXPECT_EQ(merged.rows[r], mine.rows[r]) << "row " << r;
    }
    EXPECT_TRUE(merged.valid);
}

TEST(TableMerge, ColumnDeletedByDestinationComesBackForTheSourcesNewRow) {
    Copies copies;
    const auto [page, tableId] = pageWithTable(copies.dst);
    ASSERT_NE(page, UUIDex::Empty());
    const TableState base = stateOf(copies.dst, page);
    ASSERT_GE(base.columns, 2u);

    editTable(copies.dst, page, [](JcidTableNode& table) { table.DeleteTableColumn(0); });
    editTable(copies.src, page, [](JcidTableNode& table) { table.AddTableRow(); });
    ASSERT_TRUE(mergeSections(copies.src, copies.dst));

    const TableState merged = stateOf(copies.dst, page);
    ASSERT_EQ(merged.rows.size(), base.rows.size() + 1);
    EXPECT_EQ(merged.columns, base.columns);
    // Every row has regained the column, with the width the source kept.
    EXPECT_EQ(merged.widths, base.widths);
    for (size_t r = 0; r < merged.rows.size(); ++r) {
        ASSERT_EQ(merged.rows[r].size(), base.columns) << "row " << r;
        if (r < base.rows.size()) {
            // The cells the destination kept stay, after the new one.
            std::vector<UUIDex> kept(base.rows[r].begin() + 1, base.rows[r].end());
            EXPECT_EQ(std::vector<UUIDex>(merged.rows[r].begin() + 1, merged.rows[r].end()), kept);
        }
    }
    EXPECT_TRUE(merged.valid);
}
