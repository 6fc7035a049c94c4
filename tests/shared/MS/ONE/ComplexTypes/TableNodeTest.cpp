// Tables, rows and cells: the two column forms against fixed bytes, the row
// and column operations, validity, the cell's empty paragraph and its repair.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "../support/NullMerger.h"
#include "../support/TestNodes.h"
#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/TableNode.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace OMTest;
using Korvanth::MSONESTORE::PrtFourBytesOfLengthFollowedByData;

namespace {

using Bytes = std::vector<unsigned char>;

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> form(const Bytes& bytes) {
    auto data = std::make_shared<PrtFourBytesOfLengthFollowedByData>(0x1C001D66);
    data->SetData(bytes);
    data->SetCB(static_cast<uint32_t>(bytes.size()));
    return data;
}

// A table hung below a parent node of a page object space, as an outline
// element would hold it.
struct TableFixture {
    Space s;
    TestNode* holder = s.own(TestNode::Read(testId(1)));
    JcidTableNode* table = nullptr;

    JcidTableNode* make(unsigned rows, unsigned columns) {
        table = new JcidTableNode();
        table->InitAsChild(holder);
        s.space.RegisterFormatObject(table);
        holder->kids.push_back(table);
        holder->_setFieldMask(TestNode::kObjects);
        table->InitTable(rows, columns);
        return table;
    }

    std::vector<bool> locks() const {
        auto* list = table->GetTableColumnsLocked();
        return {list->begin(), list->end()};
    }
    std::vector<float> widths() const {
        auto* list = table->GetTableColumnWidths();
        return {list->begin(), list->end()};
    }
};

}  // namespace

TEST(TableColumnForms, EncodeAndDecodeFixedBytes) {
    const std::list<float> widths{kDefaultTableColumnWidth, 2.0f};
    const Bytes widthBytes{0x02, 0x56, 0xF2, 0x83, 0x3F, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(std::bit_cast<uint32_t>(kDefaultTableColumnWidth), 0x3F83F256u);
    EXPECT_EQ(JcidTableNode::WriteTableWidths(&widths)->GetData(), widthBytes);
    EXPECT_EQ(JcidTableNode::WriteTableWidths(&widths)->GetCB(), 9u);
    std::list<float> decodedWidths;
    JcidTableNode::ReadTableWidths(form(widthBytes), decodedWidths);
    EXPECT_EQ(decodedWidths, widths);

    const std::list<bool> locks{false, true, false, false, false, false, false, false, true};
    const Bytes lockBytes{0x09, 0x02, 0x01};
    EXPECT_EQ(JcidTableNode::WriteTableColumnsLocked(&locks)->GetData(), lockBytes);
    std::list<bool> decodedLocks;
    JcidTableNode::ReadTableColumnsLocked(form(lockBytes), decodedLocks);
    EXPECT_EQ(decodedLocks, locks);

    // Exactly eight columns need one bit byte, not two.
    const std::list<bool> eight(8, true);
    EXPECT_EQ(JcidTableNode::WriteTableColumnsLocked(&eight)->GetData(), (Bytes{0x08, 0xFF}));
}

TEST(TableColumnForms, FormsShorterThanTheirCountAddNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool shortForLocks;
    };
    const std::vector<Case> cases{
        {"empty", {}, true},
        {"count zero", {0x00}, true},
        {"count past the data", {0xFF, 0x01}, true},
        {"width cut inside a float", {0x02, 0x56, 0xF2, 0x83, 0x3F, 0x00, 0x00}, false},
        {"lock bits missing", {0x09, 0x02}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<float> widths{7.0f};
        JcidTableNode::ReadTableWidths(form(c.bytes), widths);
        EXPECT_EQ(widths, std::list<float>{7.0f});
        if (!c.shortForLocks) continue;
        std::list<bool> locks{true};
        JcidTableNode::ReadTableColumnsLocked(form(c.bytes), locks);
        EXPECT_EQ(locks, std::list<bool>{true});
    }
    std::list<float> none;
    JcidTableNode::ReadTableWidths(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST(TableColumnForms, MoreThan255ColumnsAreRefused) {
    const std::list<float> widths(256, 1.0f);
    const std::list<bool> locks(256, false);
    EXPECT_THROW(JcidTableNode::WriteTableWidths(&widths), std::runtime_error);
    EXPECT_THROW(JcidTableNode::WriteTableColumnsLocked(&locks), std::runtime_error);
    const std::list<float> most(255, 1.0f);
    EXPECT_EQ(JcidTableNode::WriteTableWidths(&most)->GetData().size(), 1u + 4 * 255);

    TableFixture f;
    unsigned rows = 1, columns = 256;
    f.table = new JcidTableNode();
    f.table->InitAsChild(f.holder);
    f.s.space.RegisterFormatObject(f.table);
    EXPECT_THROW(f.table->InitTable(rows, columns), std::runtime_error);
    EXPECT_EQ(f.table->GetColumnCount(), 0u);
    EXPECT_TRUE(f.table->Rows().empty());

    TableFixture full;
    full.make(1, 255);
    EXPECT_THROW(full.table->AddTableColumn(), std::runtime_error);
    EXPECT_THROW(full.table->RestoreTableColumnData(0, false, 1.0f), std::runtime_error);
    EXPECT_EQ(full.table->GetColumnCount(), 255u);
    EXPECT_EQ(full.table->Rows().front()->Cells().size(), 255u);
    EXPECT_TRUE(full.table->IsValid());

    // A table whose stored count says 300 columns cannot have its column
    // forms rewritten: editing them is refused.
    full.table->SetColumnCount(300);
    EXPECT_THROW(full.table->SetColumnWidth(0, 2.0f, false), std::runtime_error);
    EXPECT_THROW(full.table->ChangeColumnLockState(0, true), std::runtime_error);
    EXPECT_EQ(full.table->GetTableColumnWidths()->size(), 255u);
}

TEST(IndentDistanceForm, FourLevelsAsTwentyBytes) {
    const Bytes bytes{0x04, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0x40, 0x3F, 0, 0, 0x40, 0x3F};
    // Cells keep their indent distances in the outlines' form.
    const std::list<float> four{0.5f, 0.0f, 0.75f, 0.75f};
    EXPECT_EQ(OutlineIndentDistance::Write(&four)->GetData(), bytes);
    std::list<float> values{9.0f};
    OutlineIndentDistance::Read(form(bytes), values);
    EXPECT_EQ(values, (std::list<float>{0.5f, 0.0f, 0.75f, 0.75f}));
    // A count past the data yields the values that are there.
    OutlineIndentDistance::Read(form(Bytes{0x03, 0, 0, 0, 0, 0, 0, 0x3F}), values);
    EXPECT_EQ(values, std::list<float>{0.5f});
}

TEST(TableNode, InitTableTwoByThree) {
    TableFixture f;
    f.make(2, 3);
    EXPECT_EQ(f.table->GetRowCount(), 2u);
    EXPECT_EQ(f.table->GetColumnCount(), 3u);
    ASSERT_EQ(f.table->Rows().size(), 2u);
    for (auto* row : f.table->Rows()) {
        ASSERT_EQ(row->Cells().size(), 3u);
        EXPECT_EQ(row->GetParent(), f.table);
        for (auto* cell : row->Cells()) {
            ASSERT_EQ(cell->GetElementChildNodes()->size(), 1u);
            auto* element = dynamic_cast<JcidOutlineElementNode*>(
                as_format_object(cell->GetElementChildNodes()->front()));
            ASSERT_NE(element, nullptr);
            ASSERT_EQ(element->GetContentChildNodes()->size(), 1u);
            auto* text =
                dynamic_cast<JcidRichTextOENode*>(as_format_object(element->GetContentChildNodes()->front()));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->GetRichEditTextUnicode().empty());
            EXPECT_EQ(element->GetParent(), cell);
        }
    }
    EXPECT_EQ(f.widths(), std::vector<float>(3, kDefaultTableColumnWidth));
    EXPECT_EQ(f.locks(), std::vector<bool>(3, false));
    EXPECT_TRUE(f.table->GetTableBordersVisible());
    EXPECT_TRUE(f.table->IsValid());
    // Every new node is owned by the object space.
    EXPECT_TRUE(f.s.space.Contains(f.table->Rows().front()->Cells().front()));

    // Gathering writes both column forms and the row identifiers.
    f.table->GatherChanges();
    PropertyList written;
    f.table->GetProperties(written);
    auto widths = MSONESTORE::property_id_find_first_with_value(written, 0x1C001D66);
    auto locks = MSONESTORE::property_id_find_first_with_value(written, 0x1C001D7D);
    ASSERT_TRUE(widths && locks);
    EXPECT_EQ(widths->GetAsDataContainer()->GetData().size(), 13u);
    EXPECT_EQ(locks->GetAsDataContainer()->GetData(), (Bytes{0x03, 0x00}));
    auto rows = MSONESTORE::property_id_find_first_with_value(written, 0x24001C20);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->GetAsExtendedGuidsList()->size(), 2u);
}

TEST(TableNode, RowOperations) {
    TableFixture f;
    f.make(3, 2);
    auto* row = f.table->InsertTableRow(100);
    EXPECT_EQ(f.table->Rows().back(), row);
    EXPECT_EQ(row->Cells().size(), 2u);
    EXPECT_EQ(f.table->GetRowCount(), 4u);

    auto* first = f.table->InsertTableRow(0);
    EXPECT_EQ(f.table->Rows().front(), first);
    EXPECT_EQ(f.table->GetRowCount(), 5u);

    // A cut row comes back at its place with the count.
    auto rows = f.table->Rows();
    auto* second = *std::next(rows.begin());
    auto restore = f.table->DeleteChild(second->GetOid());
    ASSERT_TRUE(static_cast<bool>(restore));
    EXPECT_EQ(f.table->GetRowCount(), 4u);
    restore();
    EXPECT_EQ(*std::next(f.table->Rows().begin()), second);
    EXPECT_EQ(f.table->GetRowCount(), 5u);

    f.table->DeleteTableRow(first);
    EXPECT_EQ(f.table->GetRowCount(), 4u);
    EXPECT_TRUE(f.table->IsValid());
}

TEST(TableNode, LastRowGoneRemovesTheTableAtGathering) {
    TableFixture f;
    f.make(1, 1);
    f.table->DeleteTableRow(f.table->Rows().front());
    EXPECT_EQ(f.holder->kids.size(), 1u);
    f.table->GatherChanges();
    EXPECT_TRUE(f.holder->kids.empty());
    EXPECT_TRUE(f.table->IsDeleted());
}

TEST(TableNode, ColumnOperations) {
    TableFixture f;
    f.make(2, 2);
    f.table->GetTableColumnsLocked()->clear();  // as read without a lock form
    f.table->InsertTableColumn(1);
    EXPECT_EQ(f.table->GetColumnCount(), 3u);
    for (auto* row : f.table->Rows()) EXPECT_EQ(row->Cells().size(), 3u);
    EXPECT_EQ(f.widths(), std::vector<float>(3, kDefaultTableColumnWidth));
    EXPECT_TRUE(f.locks().empty());

    // The new cells sit at position 1.
    auto* middle = f.table->GetCellAt(1, 0);
    f.table->SetColumnWidth(0, 2.5f, false);
    f.table->DeleteTableColumn(1);
    EXPECT_EQ(f.table->GetColumnCount(), 2u);
    for (auto* row : f.table->Rows()) {
        EXPECT_EQ(row->Cells().size(), 2u);
        for (auto* cell : row->Cells()) EXPECT_NE(cell, middle);
    }
    EXPECT_EQ(f.widths(), (std::vector<float>{2.5f, kDefaultTableColumnWidth}));
    EXPECT_TRUE(f.table->IsValid());

    // Removing the data only, then putting it back.
    f.table->DeleteTableColumnData(0);
    EXPECT_EQ(f.table->GetColumnCount(), 1u);
    EXPECT_FALSE(f.table->IsValid());  // rows still hold two cells
    f.table->RestoreTableColumnData(0, true, 2.5f);
    EXPECT_EQ(f.table->GetColumnCount(), 2u);
    EXPECT_EQ(f.widths(), (std::vector<float>{2.5f, kDefaultTableColumnWidth}));
    EXPECT_EQ(f.locks(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(f.table->IsValid());

    EXPECT_EQ(f.table->GetCellAt(2, 0), nullptr);
    EXPECT_EQ(f.table->GetCellAt(0, 2), nullptr);
    EXPECT_NE(f.table->GetCellAt(1, 1), nullptr);
}

TEST(TableNode, OperationsOnAnEmptyTableChangeNothing) {
    TableFixture f;
    f.make(0, 0);
    f.table->AcceptChanges();
    f.table->DeleteTableColumn(0);
    f.table->DeleteTableColumnData(0);
    f.table->SetColumnWidth(0, 1.0f, true);
    f.table->ChangeColumnLockState(0, true);
    EXPECT_EQ(f.table->GetColumnCount(), 0u);
    EXPECT_EQ(f.table->GetChangedMask(), 0u);
    EXPECT_EQ(f.table->GetCellAt(0, 0), nullptr);
    EXPECT_TRUE(f.table->IsValid());
}

TEST(TableNode, LockingAColumnKeepsTheOtherLocks) {
    TableFixture f;
    f.make(1, 3);
    f.table->ChangeColumnLockState(0, true);
    f.table->ChangeColumnLockState(2, true);
    EXPECT_EQ(f.locks(), (std::vector<bool>{true, false, true}));
    f.table->ChangeColumnLockState(0, false);
    EXPECT_EQ(f.locks(), (std::vector<bool>{false, false, true}));
    f.table->ChangeColumnLockState(5, true);
    EXPECT_EQ(f.locks(), (std::vector<bool>{false, false, true}));

    // Setting every column in turn, as a caller that builds a table does.
    for (unsigned i = 0; i < 3; ++i) f.table->SetColumnWidth(i, 1.0f + i, true);
    EXPECT_EQ(f.widths(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(f.locks(), (std::vector<bool>{true, true, true}));
}

TEST(TableNode, SetColumnWidthFillsMissingWidthsFirst) {
    TableFixture f;
    f.make(1, 3);
    f.table->SetColumnWidth(1, 3.5f, false);
    EXPECT_EQ(f.widths(), (std::vector<float>{kDefaultTableColumnWidth, 3.5f, kDefaultTableColumnWidth}));

    f.table->GetTableColumnWidths()->clear();  // as read without a width form
    f.table->SetColumnWidth(1, 3.5f, false);
    EXPECT_EQ(f.widths(), (std::vector<float>{kDefaultTableColumnWidth, 3.5f, kDefaultTableColumnWidth}));

    // A cell sets its own column.
    auto* cell = f.table->GetCellAt(2, 0);
    cell->SetWidth(2.0f, true);
    EXPECT_EQ(f.widths()[2], 2.0f);
    EXPECT_EQ(f.locks(), (std::vector<bool>{false, false, true}));
}

TEST(TableNode, IsValidChecksEveryListAgainstTheCounts) {
    TableFixture f;
    f.make(2, 2);
    ASSERT_TRUE(f.table->IsValid());
    f.table->GetTableColumnWidths()->push_back(1.0f);
    EXPECT_FALSE(f.table->IsValid());
    f.table->GetTableColumnWidths()->pop_back();
    f.table->GetTableColumnsLocked()->pop_back();
    EXPECT_FALSE(f.table->IsValid());
    f.table->GetTableColumnsLocked()->clear();  // no locks at all is fine
    EXPECT_TRUE(f.table->IsValid());
    f.table->SetRowCount(3);
    EXPECT_FALSE(f.table->IsValid());
    f.table->SetRowCount(2);
    auto* cell = f.table->GetCellAt(0, 0);
    cell->GetElementChildNodes()->clear();
    EXPECT_FALSE(f.table->IsValid());
}

TEST(TableRowNode, CellOperations) {
    TableFixture f;
    f.make(1, 1);
    auto* row = f.table->Rows().front();
    row->InitCells(3);
    EXPECT_EQ(row->Cells().size(), 1u);
    row->AddTableCell();
    auto* third = row->InsertTableCell(10);
    EXPECT_EQ(row->Cells().size(), 3u);
    EXPECT_EQ(row->Cells().back(), third);

    auto* created = row->CreateTableCell();
    EXPECT_EQ(row->Cells().size(), 3u);
    EXPECT_EQ(created->GetParent(), row);

    row->DeleteTableCell(third);
    EXPECT_EQ(row->Cells().size(), 2u);
    row->GatherChanges();
    EXPECT_EQ(row->CellIDs().size(), 2u);

    row->InsertTableCellID(testId(77), 99);
    EXPECT_EQ(row->CellIDs().back(), testId(77));
}

TEST(TableCellNode, NewCellDefaults) {
    TableFixture f;
    f.make(1, 1);
    auto* cell = f.table->GetCellAt(0, 0);
    EXPECT_EQ(*cell->GetRgOutlineIndentDistance(), (std::list<float>{0.5f, 0.0f, 0.75f, 0.75f}));
    EXPECT_EQ(cell->GetOutlineElementChildLevel(), 1);
    EXPECT_TRUE(cell->GetEnforceOutlineStructure());
    EXPECT_EQ(cell->GetBodyTextAlignment(), 0);
    EXPECT_EQ(cell->GetElementChildNodes()->size(), 1u);
    EXPECT_TRUE(cell->IsValid());

    cell->GatherChanges();
    PropertyList written;
    cell->GetProperties(written);
    auto indents = MSONESTORE::property_id_find_first_with_value(written, 0x1C001C12);
    ASSERT_TRUE(indents);
    EXPECT_EQ(indents->GetAsDataContainer()->GetData().size(), 20u);
}

TEST(TableCellNode, EmptiedCellIsRepairedWithOneParagraph) {
    TableFixture f;
    f.make(1, 1);
    auto* cell = f.table->GetCellAt(0, 0);
    auto* element =
        dynamic_cast<JcidOutlineElementNode*>(as_format_object(cell->GetElementChildNodes()->front()));
    ASSERT_NE(element, nullptr);
    element->GetContentChildNodes()->clear();
    cell->deleteEmptyChildrenNodes();
    EXPECT_TRUE(cell->GetElementChildNodes()->empty());
    EXPECT_FALSE(cell->IsValid());
    EXPECT_FALSE(f.table->IsValid());

    LogCapture log;
    cell->ValidateAndFix();
    EXPECT_EQ(log.count("Empty cell. Adding Rich Text Element"), 1u);
    EXPECT_EQ(cell->GetElementChildNodes()->size(), 1u);
    EXPECT_TRUE(cell->IsValid());
    EXPECT_TRUE(f.table->IsValid());
}

TEST(TableCellNode, InsertAfterAnUnknownElementChangesNothing) {
    TableFixture f;
    f.make(1, 1);
    auto* cell = f.table->GetCellAt(0, 0);
    auto* first = cell->GetElementChildNodes()->front();
    auto* other = f.table->GetCellAt(0, 0);  // same cell, a second paragraph
    auto* second = other->CreateRichTextElement();
    cell->GetElementChildNodes()->pop_back();
    cell->AcceptChanges();

    auto* stranger = new JcidOutlineElementNode();
    stranger->InitAsChild(cell);
    f.s.space.RegisterFormatObject(stranger);
    EXPECT_FALSE(cell->InsertOutlineElementIDAfter(second, stranger));
    EXPECT_EQ(cell->GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(cell->GetChangedMask(), 0u);

    EXPECT_TRUE(cell->InsertOutlineElementIDAfter(second, first));
    EXPECT_EQ(cell->GetElementChildNodes()->back(), second);
}

namespace {

// Resolves identifiers from a fixed map, as a revision factory would.
class MapFactory : public IFormatObjectFactory {
public:
    std::map<UUIDex, FormatObject*> nodes;

    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo&) override {
        auto found = nodes.find(id);
        if (found == nodes.end()) return nullptr;
        if (parent) found->second->SetParent(parent);
        return found->second;
    }
    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate) override {
        return GetFormatObject(parent, id, typeid(void));
    }
    FormatObject* GetFormatObject(FormatObject*,
                                  std::function<bool(std::shared_ptr<MSONESTORE::ObjectSpaceObject>)>,
                                  std::function<bool(FormatObject&)>) override {
        return nullptr;
    }
    FormatObject* CreateFormatObject(const TypeInfo&) override { return nullptr; }
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo&, MSONESTORE::StreamOS*) override {
        return nullptr;
    }
    FormatObject* GetRootObject(RootRole, const TypeInfo&) override { return nullptr; }
};

// A table as read from a file: identifiers only until bound.
class ReadTable : public JcidTableNode {
public:
    using JcidTableNode::m_TableRowsIDs;
};

template <class Node>
Node* readNode(Space& s, uint32_t n) {
    auto* node = new Node();
    node->SetOid(testId(n));
    node->MarkWrited();
    s.space.RegisterFormatObject(node);
    return node;
}

}  // namespace

TEST(TableBinding, IdentifiersThatDoNotResolveAreSkippedAndLogged) {
    Space s;
    MapFactory factory;
    auto* table = readNode<ReadTable>(s, 10);
    auto* row1 = readNode<JcidTableRowNode>(s, 11);
    auto* row2 = readNode<JcidTableRowNode>(s, 12);
    auto* notARow = readNode<JcidTableCellNode>(s, 13);
    factory.nodes = {{testId(11), row1}, {testId(12), row2}, {testId(13), notARow}};
    table->m_TableRowsIDs = {testId(11), testId(99), testId(13), testId(12)};
    table->SetRowCount(4);
    table->AcceptChanges();

    LogCapture log;
    table->BindChildrenImpl(&factory);
    EXPECT_EQ(table->Rows(), (std::list<JcidTableRowNode*>{row1, row2}));
    EXPECT_EQ(row1->GetParent(), table);
    EXPECT_EQ(log.count("Error when building hierarchy for TableNode"), 2u);
    EXPECT_FALSE(table->IsValid());  // fewer rows than the count says

    // The cell drops what it could not bind from its stored list at once.
    auto* cell = readNode<JcidTableCellNode>(s, 20);
    auto* element = readNode<JcidOutlineElementNode>(s, 21);
    factory.nodes[testId(21)] = element;
    std::list<UUIDex> ids{testId(98), testId(21)};
    cell->SetElementChildNodesIDs(ids);
    cell->AcceptChanges();
    cell->BindChildrenImpl(&factory);
    EXPECT_EQ(log.count("Error when building hierarchy for TableCellNode"), 1u);
    ASSERT_EQ(cell->GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(*cell->GetElementChildNodesIDs(), std::list<UUIDex>{testId(21)});
    EXPECT_TRUE(cell->IsValid());
}

TEST(TableBinding, UnboundTableIsNotRemovedByGathering) {
    Space s;
    auto* holder = s.own(TestNode::Read(testId(1)));
    auto* table = readNode<ReadTable>(s, 10);
    holder->kids.push_back(table);
    table->SetParent(holder);
    table->m_TableRowsIDs = {testId(11)};
    table->GatherChanges();
    EXPECT_FALSE(table->IsDeleted());
    EXPECT_EQ(holder->kids.size(), 1u);
}

namespace {

// Knows one parent, may call it conflicted, rewrites one child list and
// records the nodes it is told changed.
class RowMerger : public NullMerger {
public:
    FormatObject* parent = nullptr;
    bool parentConflicted = false;
    std::list<UUIDex> mergedCells;
    std::vector<FormatObject*> changedNodes;

    bool conflicted(const UUIDex& id) const override {
        return parentConflicted && parent && id == parent->GetOid();
    }
    FormatObject* format_object_parent(const UUIDex&) override { return parent; }
    void format_object_merge_children(FormatObject&, const uint32_t& propertyId,
                                      std::list<UUIDex>& ids) override {
        if (propertyId == 0x24001C20) ids = mergedCells;
    }
    void format_object_changed(FormatObject* object) override { changedNodes.push_back(object); }
};

}  // namespace

TEST(TableMergeHooks, MergedRowCellsReportTheTableUnlessItIsInConflict) {
    Space s;
    auto* table = readNode<ReadTable>(s, 10);
    auto* row = readNode<JcidTableRowNode>(s, 11);
    RowMerger merger;
    merger.parent = table;
    merger.mergedCells = {testId(21), testId(22)};
    EXPECT_TRUE(row->merge_children(merger));
    EXPECT_EQ(row->CellIDs(), (std::list<UUIDex>{testId(21), testId(22)}));
    EXPECT_EQ(merger.changedNodes, std::vector<FormatObject*>{table});

    merger.changedNodes.clear();
    merger.parentConflicted = true;
    row->merge_children(merger);
    EXPECT_TRUE(merger.changedNodes.empty());

    // Later by a whole second is newer; the same second is not.
    auto* other = readNode<JcidTableRowNode>(s, 12);
    row->SetLastModifiedTime(DateTime::FromTime32(5000));
    other->SetLastModifiedTime(DateTime::FromTime32(4999));
    EXPECT_EQ(row->newer(other), 1);
    EXPECT_EQ(other->newer(row), 0);
    EXPECT_EQ(row->newer(row), 0);
}
