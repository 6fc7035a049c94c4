#pragma once
// Tables: a table holds rows, a row holds cells, a cell holds outline
// elements like an outline does. Columns have no node of their own: their
// widths and locks are two lists on the table, stored in two packed forms
// (a count byte, then one float per column, or one bit per column).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "shared/MS/ONE/Generated/JcidTableCellNodeGenerated.h"
#include "shared/MS/ONE/Generated/JcidTableNodeGenerated.h"
#include "shared/MS/ONE/Generated/JcidTableRowNodeGenerated.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

class JcidTableRowNode;
class JcidTableCellNode;

// The column forms keep their count in one byte, so no table may have more
// columns than this; operations that would pass it are refused.
inline constexpr unsigned kMaxTableColumns = 255;

// Width of a new column in half-inch units (float bits 0x3F83F256).
inline constexpr float kDefaultTableColumnWidth = 1.0308330059051514f;

class JcidTableNode : public JcidTableNodeGenerated {
public:
    JcidTableNode() = default;

    // --- frame hooks ---------------------------------------------------------
    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    // Realigns the columns once rows and cells are merged (TableMerge.cpp).
    void merge_complete(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool IsValid() override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    void ReadTableColumnsLocked() override;
    void ReadTableColumnWidths() override;

    // --- editing -------------------------------------------------------------
    // A new table of `rows` rows and `columns` columns, every cell holding one
    // empty paragraph. Throws std::runtime_error for more than
    // kMaxTableColumns columns, before anything changes.
    void InitTable(unsigned& rows, unsigned& columns);
    JcidTableRowNode* AddTableRow();
    // An index past the end appends.
    JcidTableRowNode* InsertTableRow(unsigned index);
    void DeleteTableRow(JcidTableRowNode* row);
    void AddTableColumn();
    // Throws std::runtime_error when the table already has kMaxTableColumns.
    void InsertTableColumn(unsigned index);
    void DeleteTableColumnData(unsigned index);
    void DeleteTableColumn(unsigned index);
    // Throws std::runtime_error when the table already has kMaxTableColumns.
    void RestoreTableColumnData(unsigned index, bool locked, float width);
    // Both throw std::runtime_error on a table read with more than
    // kMaxTableColumns columns, whose column forms could not be written.
    void SetColumnWidth(unsigned index, float width, bool locked);
    // Changes the lock of that column only.
    void ChangeColumnLockState(unsigned index, bool locked);
    JcidTableCellNode* GetCellAt(unsigned column, unsigned row);
    void InitColumnWidths();
    void GatherChanges_TableColumnsLocked();
    void GatherChanges_TableColumnWidths();

    // The bound rows as their node class (rows of another class are skipped).
    std::list<JcidTableRowNode*> Rows() const;
    const std::list<UUIDex>& RowIDs() const { return m_TableRowsIDs; }

    // --- column forms --------------------------------------------------------
    // The decoders append to `out`; a missing form, a count of 0 or a form
    // shorter than its count requires adds nothing. The encoders throw
    // std::runtime_error for more than kMaxTableColumns entries.
    static void ReadTableColumnsLocked(
        const std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>& data, std::list<bool>& out);
    static std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> WriteTableColumnsLocked(
        const std::list<bool>* locks);
    static void ReadTableWidths(const std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>& data,
                                std::list<float>& out);
    static std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> WriteTableWidths(
        const std::list<float>* widths);

private:
    void refuseMoreColumns() const;
    void refuseOverfullTable() const;
};

class JcidTableRowNode : public JcidTableRowNodeGenerated {
public:
    JcidTableRowNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    virtual void DeleteTableCell(JcidTableCellNode* cell);
    // Gives a row without cells `count` new cells; a row with cells stays.
    virtual void InitCells(const unsigned& count);
    // A new cell, child of this row, in none of its lists yet.
    virtual JcidTableCellNode* CreateTableCell();
    virtual void AddTableCell();
    // An index past the end appends.
    virtual JcidTableCellNode* InsertTableCell(unsigned index);

    void InsertTableCellID(const UUIDex& oid, unsigned index);
    // Moves the cell identifier at `from` to `to` (counted after taking it
    // out) and marks the identifier list changed.
    void MoveTableCellID(unsigned from, unsigned to);
    void SetCellWidth(JcidTableCellNode* cell, float width, bool locked);
    // The bound cells as their node class.
    std::list<JcidTableCellNode*> Cells() const;
    const std::list<UUIDex>& CellIDs() const { return m_TableCellsIDs; }
};

class JcidTableCellNode : public JcidTableCellNodeGenerated {
public:
    JcidTableCellNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool IsValid() override;
    void ValidateAndFix() override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    int GetIndentLevel() override { return GetOutlineElementChildLevel(); }
    std::function<void()> DeleteChildElementNode(const UUIDex& child) override;
    void ReadRgOutlineIndentDistance() override;

    using TopContentContainer::InsertOutlineElementIDAfter;
    // Inserts `node` right after `after` (object side first, else identifier
    // side); false when `after` is in neither list.
    bool InsertOutlineElementIDAfter(IChildNodeOfOutline* node, IChildNodeOfOutline* after);
    void SetWidth(float width, bool locked);
    // Drops element children that are left without content.
    void deleteEmptyChildrenNodes();
    void GatherChanges_RgOutlineIndentDistance();
    // Appends one outline element holding an empty rich-text node.
    IChildNodeOfOutline* CreateRichTextElement();
};

}  // namespace Korvanth::MSONE
