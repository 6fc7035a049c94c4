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
        if (r < mine.rows.size()) {
            EXPECT_EQ(merged.rows[r], mine.rows[r]) << "row " << r;
        }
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

namespace {

// An object merger over one page of two identical copies: every version
// holds the same objects, nothing is in conflict.
struct PageMerge {
    Copies copies;
    UUIDex page, table;
    std::shared_ptr<STORE::StreamOS> src, dst;
    std::unique_ptr<TreeMerger> engine;
    std::shared_ptr<ONE::PageObjectSpace> space;
    std::unique_ptr<ONE::ObjectMerger> merger;

    PageMerge() {
        std::tie(page, table) = pageWithTable(copies.dst);
        src = TestSupport::openStore(copies.src);
        dst = TestSupport::openStore(copies.dst);
        engine = std::make_unique<TreeMerger>(page, false);
        engine->read(*src, *dst);
        space = std::make_shared<ONE::PageObjectSpace>(page, nullptr, nullptr);
        merger = std::make_unique<ONE::ObjectMerger>(*engine, std::set<UUIDex>(), space, space, space, space);
    }
    STORE::ObjectsMap objects() const { return engine->res().all; }
    UUIDex firstRow() {
        auto* node = dynamic_cast<JcidTableNode*>(merger->format_object_create(table, nullptr));
        return node ? node->RowIDs().front() : UUIDex();
    }
};

std::vector<UUIDex> referencesOf(const STORE::ObjectsVector& changes, const UUIDex& oid) {
    auto object = STORE::find_last(oid, changes);
    return object ? object->GetOIDs() : std::vector<UUIDex>();
}

}  // namespace

TEST(ObjectMergerCallbacks, DeletionsKeepChildrenWithContentUnlessForced) {
    PageMerge m;
    ASSERT_NE(m.table, UUIDex::Empty());
    const UUIDex row = m.firstRow();
    const UUIDex cell = m.objects().at(row)->GetOIDs().front();

    // A cell holds a paragraph: as an empty-child deletion it stays, and the
    // row is still written.
    m.merger->delete_child_if_empty(row, {cell});
    auto kept = referencesOf(m.merger->changes(), row);
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(std::find(kept.begin(), kept.end(), cell), kept.end());

    // A child the row does not reference is left alone; a forced deletion of
    // the cell takes it out.
    m.merger->delete_child_if_needed(row, {m.table});
    EXPECT_EQ(referencesOf(m.merger->changes(), row), kept);
    m.merger->delete_child_if_needed(row, {cell});
    auto after = referencesOf(m.merger->changes(), row);
    EXPECT_EQ(std::find(after.begin(), after.end(), cell), after.end());
    EXPECT_EQ(after.size(), kept.size() - 1);
    // The creation sets are empty outside callbacks.
    EXPECT_TRUE(m.merger->res_format_objects().empty());
}

TEST(ObjectMergerCallbacks, WrittenObjectsAreFinal) {
    PageMerge m;
    ASSERT_NE(m.table, UUIDex::Empty());
    auto object = m.objects().at(m.table);
    const UUIDex row = m.firstRow();

    // Written twice: one entry, in the first one's place, holding the second.
    m.merger->changed(MergeSupport::marked(*object, 1));
    m.merger->changed(MergeSupport::marked(*m.objects().at(row), 5));
    m.merger->changed(MergeSupport::withList(*MergeSupport::marked(*object, 2), MergeSupport::kListA, {row}));
    ASSERT_EQ(m.merger->changes().size(), 2u);
    EXPECT_EQ(m.merger->changes().front()->GetOID(), m.table);
    EXPECT_EQ(MergeSupport::markerOf(*m.merger->changes().front()), 2u);

    // Any later request yields the written version, and its child lists are
    // taken as written whatever list the caller brings.
    m.merger->format_objects([&] {
        ONE::FormatObject* node = m.merger->format_object_create(m.table, nullptr);
        ASSERT_TRUE(node);
        EXPECT_EQ(MergeSupport::markerOf(*node->GetObjectSpaceObject()), 2u);
        std::list<UUIDex> ids{m.table};
        m.merger->format_object_merge_children(*node, MergeSupport::kListA, ids);
        EXPECT_EQ(ids, std::list<UUIDex>{row});
    });
    EXPECT_THROW(m.merger->format_objects({}), std::bad_function_call);
    EXPECT_THROW(m.merger->format_object_create_xxx(row, nullptr), std::runtime_error);
    EXPECT_THROW(m.merger->format_object_ref_osid(row), std::out_of_range);
}

TEST(TableValidation, EmptyCellOrMissingWidthFailsCountsAloneDoNot) {
    struct Case {
        const char* name;
        std::function<void(JcidTableNode&)> edit;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"untouched but rewritten", [](JcidTableNode& table) { table.MarkDirty(); }, true},
        {"a cell left without paragraphs",
         [](JcidTableNode& table) {
             ONE::JcidTableCellNode* cell = table.Rows().front()->Cells().front();
             const std::list<UUIDex> children = *cell->GetElementChildNodesIDs();
             for (const UUIDex& child : children) (void)cell->DeleteChildElementNode(child);
             table.MarkDirty();
         },
         false},
        {"one width short",
         [](JcidTableNode& table) {
             std::list<float> widths = *table.GetTableColumnWidths();
             widths.pop_back();
             table.SetTableColumnWidths(&widths);
             table.GatherChanges_TableColumnWidths();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Copies copies;
        const auto [page, tableId] = pageWithTable(copies.dst);
        editTable(copies.dst, page, c.edit);
        EXPECT_EQ(stateOf(copies.dst, page).valid, c.valid);
    }
    // A revision that declares no table or row has nothing to check.
    auto store = TestSupport::openStore(TestSupport::fixture(kSection));
    EXPECT_TRUE(ONE::validate_tables(OMTest::readObjectSpace(*store, STORE::root_osid(*store)).revision));
}
