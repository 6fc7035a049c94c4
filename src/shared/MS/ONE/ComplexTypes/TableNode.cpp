#include "shared/MS/ONE/ComplexTypes/TableNode.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::PrtFourBytesOfLengthFollowedByData;

namespace {

const char* kLogProject = "di_vav_uvu";

constexpr uint32_t kElementChildNodes = 0x24001C20;
constexpr uint32_t kColumnsLockedId = 0x1C001D7D;
constexpr uint32_t kColumnWidthsId = 0x1C001D66;

// Table masks.
constexpr uint64_t kRowsObjects = 0x2;
constexpr uint64_t kRowsIds = 0x4;
constexpr uint64_t kLockList = 0x20;
constexpr uint64_t kLockData = 0x40;
constexpr uint64_t kWidthList = 0x80;
constexpr uint64_t kWidthData = 0x100;
// Row masks.
constexpr uint64_t kCellsObjects = 0x2;
constexpr uint64_t kCellsIds = 0x4;
// Cell masks.
constexpr uint64_t kElementsObjects = 0x2;
constexpr uint64_t kElementsIds = 0x4;
constexpr uint64_t kIndentData = 0x80;

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> makeForm(uint32_t id,
                                                             std::vector<unsigned char>&& bytes) {
    auto form = std::make_shared<PrtFourBytesOfLengthFollowedByData>(id);
    form->SetCB(static_cast<uint32_t>(bytes.size()));
    form->SetData(std::move(bytes));
    return form;
}

// 1 when `mine` is later than `theirs` by at least a whole second.
int newerByTime(const DateTime& mine, const DateTime& theirs) {
    return mine.Subtract(theirs).seconds() > 0 ? 1 : 0;
}

template <class T>
typename std::list<T>::iterator at(std::list<T>& list, size_t index) {
    auto it = list.begin();
    std::advance(it, std::min(index, list.size()));
    return it;
}

// A new node made a child of `parent` and owned by the parent's object space.
template <class Node>
Node* adopt(FormatObject& parent) {
    auto* node = new Node();
    node->InitAsChild(&parent);
    if (auto* space = dynamic_cast<ObjectSpace*>(parent.GetObjectSpace())) space->RegisterFormatObject(node);
    return node;
}

bool floatsDiffer(const std::list<float>& a, const std::list<float>& b) {
    if (a.size() != b.size()) return true;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (std::isnan(*i) || std::isnan(*j) || *i != *j) return true;
    }
    return false;
}

}  // namespace

// --- column and indent forms --------------------------------------------------

void JcidTableNode::ReadTableColumnsLocked(const std::shared_ptr<PrtFourBytesOfLengthFollowedByData>& data,
                                           std::list<bool>& out) {
    if (!data || data->GetData().empty()) return;
    const auto& bytes = data->GetData();
    const size_t n = bytes[0];
    // A form cut short cannot say which columns it meant: it is kept as
    // stored but not interpreted.
    if (bytes.size() < 1 + (n + 7) / 8) {
        KLOG(kLogProject, 1) << "Column lock data shorter than its column count; ignored" << EndL;
        return;
    }
    for (size_t i = 0; i < n; ++i) out.push_back(((bytes[1 + i / 8] >> (i % 8)) & 1u) != 0);
}

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> JcidTableNode::WriteTableColumnsLocked(
    const std::list<bool>* locks) {
    if (!locks) return nullptr;
    if (locks->size() > kMaxTableColumns) throw std::runtime_error("A table holds at most 255 columns");
    std::vector<unsigned char> bytes(1 + (locks->size() + 7) / 8, 0);
    bytes[0] = static_cast<unsigned char>(locks->size());
    size_t i = 0;
    for (bool locked : *locks) {
        if (locked) bytes[1 + i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        ++i;
    }
    return makeForm(kColumnsLockedId, std::move(bytes));
}

void JcidTableNode::ReadTableWidths(const std::shared_ptr<PrtFourBytesOfLengthFollowedByData>& data,
                                    std::list<float>& out) {
    if (!data || data->GetData().empty()) return;
    const auto& bytes = data->GetData();
    const size_t n = bytes[0];
    if (bytes.size() < 1 + 4 * n) {
        KLOG(kLogProject, 1) << "Column width data shorter than its column count; ignored" << EndL;
        return;
    }
    for (size_t i = 0; i < n; ++i) out.push_back(BitConverter::ToSingle(&bytes, static_cast<int>(1 + 4 * i)));
}

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> JcidTableNode::WriteTableWidths(
    const std::list<float>* widths) {
    if (!widths) return nullptr;
    if (widths->size() > kMaxTableColumns) throw std::runtime_error("A table holds at most 255 columns");
    std::vector<unsigned char> bytes{static_cast<unsigned char>(widths->size())};
    for (float width : *widths) {
        std::vector<unsigned char> four;
        BitConverter::GetBytes(&four, width);
        bytes.insert(bytes.end(), four.begin(), four.end());
    }
    return makeForm(kColumnWidthsId, std::move(bytes));
}

// --- table --------------------------------------------------------------------

void JcidTableNode::refuseMoreColumns() const {
    if (m_ColumnCount >= kMaxTableColumns) throw std::runtime_error("A table holds at most 255 columns");
}

void JcidTableNode::refuseOverfullTable() const {
    // A file may claim more columns than the forms can hold; such a table
    // reads, but its column lists cannot be written back.
    if (m_ColumnCount > kMaxTableColumns) throw std::runtime_error("A table holds at most 255 columns");
}

std::list<JcidTableRowNode*> JcidTableNode::Rows() const {
    std::list<JcidTableRowNode*> rows;
    for (auto* row : m_TableRows) {
        if (auto* typed = dynamic_cast<JcidTableRowNode*>(row)) rows.push_back(typed);
    }
    return rows;
}

void JcidTableNode::InitPropertyDefaults() {
    JcidTableNodeGenerated::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    SetTableBordersVisible(true);
}

void JcidTableNode::InitTable(unsigned& rows, unsigned& columns) {
    if (columns > kMaxTableColumns) throw std::runtime_error("A table holds at most 255 columns");
    SetColumnCount(columns);
    for (unsigned i = 0; i < rows; ++i) InsertTableRow(static_cast<unsigned>(m_TableRows.size()));
    InitColumnWidths();
}

void JcidTableNode::InitColumnWidths() {
    MarkTableColumnWidths();
    m_TableColumnWidths.assign(m_ColumnCount, kDefaultTableColumnWidth);
    // The lock list is kept one entry per column (or empty when no column
    // was ever locked and none is new): existing locks stay.
    if (m_TableColumnsLocked.size() != m_ColumnCount) {
        MarkTableColumnsLocked();
        m_TableColumnsLocked.resize(m_ColumnCount, false);
    }
}

JcidTableRowNode* JcidTableNode::AddTableRow() {
    return InsertTableRow(static_cast<unsigned>(m_TableRows.size()));
}

JcidTableRowNode* JcidTableNode::InsertTableRow(unsigned index) {
    auto* row = adopt<JcidTableRowNode>(*this);
    row->InitCells(m_ColumnCount);
    m_TableRows.insert(at(m_TableRows, index), row);
    MarkTableRows();
    SetRowCount(static_cast<uint32_t>(m_TableRows.size()));
    return row;
}

void JcidTableNode::DeleteTableRow(JcidTableRowNode* row) {
    if (!row) return;
    m_TableRows.remove(row);
    MarkTableRows();
    SendDeletedToTreeRoot(row);
    SetRowCount(static_cast<uint32_t>(m_TableRows.size()));
}

void JcidTableNode::AddTableColumn() {
    InsertTableColumn(m_ColumnCount);
}

void JcidTableNode::InsertTableColumn(unsigned index) {
    refuseMoreColumns();
    SetColumnCount(m_ColumnCount + 1);
    for (auto* row : Rows()) row->InsertTableCell(index);
    if (!m_TableColumnsLocked.empty()) {
        MarkTableColumnsLocked();
        m_TableColumnsLocked.insert(at(m_TableColumnsLocked, index), false);
    }
    MarkTableColumnWidths();
    m_TableColumnWidths.insert(at(m_TableColumnWidths, index), kDefaultTableColumnWidth);
}

void JcidTableNode::DeleteTableColumnData(unsigned index) {
    if (index >= m_ColumnCount) return;
    SetColumnCount(m_ColumnCount - 1);
    if (index < m_TableColumnsLocked.size()) {
        MarkTableColumnsLocked();
        m_TableColumnsLocked.erase(at(m_TableColumnsLocked, index));
    }
    if (index < m_TableColumnWidths.size()) {
        MarkTableColumnWidths();
        m_TableColumnWidths.erase(at(m_TableColumnWidths, index));
    }
}

void JcidTableNode::DeleteTableColumn(unsigned index) {
    if (index >= m_ColumnCount) return;
    for (auto* row : Rows()) {
        auto cells = row->Cells();
        if (index < cells.size()) row->DeleteTableCell(*at(cells, index));
    }
    DeleteTableColumnData(index);
}

void JcidTableNode::RestoreTableColumnData(unsigned index, bool locked, float width) {
    refuseMoreColumns();
    if (!m_TableColumnsLocked.empty()) {
        MarkTableColumnsLocked();
        m_TableColumnsLocked.insert(at(m_TableColumnsLocked, index), locked);
    } else if (locked) {
        MarkTableColumnsLocked();
        m_TableColumnsLocked.resize(std::max<size_t>(index + 1, m_TableColumnsLocked.size()), false);
        *at(m_TableColumnsLocked, index) = true;
    }
    MarkTableColumnWidths();
    m_TableColumnWidths.insert(at(m_TableColumnWidths, index), width);
    SetColumnCount(m_ColumnCount + 1);
}

void JcidTableNode::SetColumnWidth(unsigned index, float width, bool locked) {
    if (index >= m_ColumnCount) return;
    refuseOverfullTable();
    if (m_TableColumnWidths.size() != m_ColumnCount)
        InitColumnWidths();
    else
        MarkTableColumnWidths();
    *at(m_TableColumnWidths, index) = width;
    ChangeColumnLockState(index, locked);
}

void JcidTableNode::ChangeColumnLockState(unsigned index, bool locked) {
    if (index >= m_ColumnCount) return;
    refuseOverfullTable();
    MarkTableColumnsLocked();
    // Only this column's lock changes; the others keep theirs.
    m_TableColumnsLocked.resize(m_ColumnCount, false);
    *at(m_TableColumnsLocked, index) = locked;
}

JcidTableCellNode* JcidTableNode::GetCellAt(unsigned column, unsigned row) {
    if (column >= m_ColumnCount || row >= m_RowCount || row >= m_TableRows.size()) return nullptr;
    auto* typedRow = dynamic_cast<JcidTableRowNode*>(*at(m_TableRows, row));
    if (!typedRow) return nullptr;
    auto* cells = typedRow->GetTableCells();
    if (column >= cells->size()) return nullptr;
    return dynamic_cast<JcidTableCellNode*>(*at(*cells, column));
}

void JcidTableNode::ReadTableColumnsLocked() {
    ReadTableColumnsLocked(m_TableColumnsLockedData, m_TableColumnsLocked);
    if (!m_TableColumnsLocked.empty()) _setNotEmptyMask(kLockList);
}

void JcidTableNode::ReadTableColumnWidths() {
    ReadTableWidths(m_TableColumnWidthsData, m_TableColumnWidths);
    if (!m_TableColumnWidths.empty()) _setNotEmptyMask(kWidthList);
}

void JcidTableNode::GatherChanges_TableColumnsLocked() {
    if (!m_TableColumnsLocked.empty()) {
        std::list<bool> stored;
        ReadTableColumnsLocked(m_TableColumnsLockedData, stored);
        if (stored != m_TableColumnsLocked) {
            _setChangedMask(kLockData);
            m_TableColumnsLockedData = WriteTableColumnsLocked(&m_TableColumnsLocked);
        }
    }
    if (m_TableColumnsLockedData) _setNotEmptyMask(kLockData);
}

void JcidTableNode::GatherChanges_TableColumnWidths() {
    if (!m_TableColumnWidths.empty()) {
        std::list<float> stored;
        ReadTableWidths(m_TableColumnWidthsData, stored);
        if (floatsDiffer(stored, m_TableColumnWidths)) {
            _setChangedMask(kWidthData);
            m_TableColumnWidthsData = WriteTableWidths(&m_TableColumnWidths);
        }
    }
    if (m_TableColumnWidthsData) _setNotEmptyMask(kWidthData);
}

void JcidTableNode::GatherChanges() {
    GatherChanges_TableColumnsLocked();
    GatherChanges_TableColumnWidths();
    refresh_list(*this, m_TableRows, m_TableRowsIDs, kRowsObjects, kRowsIds);
    // A table without rows is no table: it leaves its outline element. One
    // that still lists row identifiers is only unbound or damaged, and is
    // kept rather than dropped with its rows.
    if (parent != nullptr && m_TableRows.empty() && m_TableRowsIDs.empty()) {
        Remove();
        return;
    }
    if (changedMask != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidTableNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    if (m_TableRowsIDs.empty() || !factory) return;
    MarkTableRows();
    for (const auto& id : m_TableRowsIDs) {
        auto* row =
            dynamic_cast<JcidTableRowNode*>(factory->GetFormatObject(this, id, typeid(JcidTableRowNode)));
        if (row)
            m_TableRows.push_back(row);
        else
            KLOG(kLogProject, 1) << "Error when building hierarchy for TableNode" << EndL;
    }
}

void JcidTableNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidTableNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* row : m_TableRows) children.push_back(row);
}

bool JcidTableNode::HasOidReferences() const {
    return !m_TableRows.empty();
}

void JcidTableNode::DeleteFromCollections(UUIDex id) {
    m_TableRowsIDs.remove(id);
    m_TableRows.remove_if([&id](JcidTableRowNodeGenerated* row) { return row && row->GetOid() == id; });
}

std::function<void()> JcidTableNode::DeleteChild(const UUIDex& child) {
    auto restore = _deleteChildSoft(*this, m_TableRows, kRowsObjects, m_TableRowsIDs, kRowsIds, child);
    if (!restore) return {};
    SetRowCount(static_cast<uint32_t>(m_TableRows.size()));
    return [this, restore]() {
        restore();
        SetRowCount(static_cast<uint32_t>(m_TableRows.size()));
    };
}

bool JcidTableNode::IsValid() {
    if (m_TableColumnWidths.size() != m_ColumnCount) return false;
    if (!m_TableColumnsLocked.empty() && m_TableColumnsLocked.size() != m_ColumnCount) return false;
    if (m_TableRows.size() != m_RowCount) return false;
    for (auto* generated : m_TableRows) {
        auto* row = dynamic_cast<JcidTableRowNode*>(generated);
        if (!row) return false;
        // A bound row is judged by its cells, which new cells join before
        // the identifiers are gathered; an unbound one by its identifiers.
        const size_t cells = row->IsChildrenBound() ? row->GetTableCells()->size() : row->CellIDs().size();
        if (cells != m_ColumnCount) return false;
        for (auto* cell : row->Cells()) {
            if (cell->GetElementChildNodes()->empty()) return false;
        }
    }
    return true;
}

int JcidTableNode::newer(FormatObject* other) {
    auto* table = dynamic_cast<JcidTableNode*>(other);
    if (!table) return 0;
    return newerByTime(m_LastModifiedTime, table->m_LastModifiedTime);
}

bool JcidTableNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, kElementChildNodes, 2, m_TableRowsIDs);
    return true;
}

// --- row ----------------------------------------------------------------------

std::list<JcidTableCellNode*> JcidTableRowNode::Cells() const {
    std::list<JcidTableCellNode*> cells;
    for (auto* cell : m_TableCells) {
        if (auto* typed = dynamic_cast<JcidTableCellNode*>(cell)) cells.push_back(typed);
    }
    return cells;
}

void JcidTableRowNode::InitPropertyDefaults() {
    JcidTableRowNodeGenerated::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
}

void JcidTableRowNode::InitCells(const unsigned& count) {
    if (!m_TableCells.empty()) return;
    for (unsigned i = 0; i < count; ++i) AddTableCell();
}

void JcidTableRowNode::AddTableCell() {
    MarkTableCells();
    InsertTableCell(static_cast<unsigned>(m_TableCells.size()));
}

JcidTableCellNode* JcidTableRowNode::InsertTableCell(unsigned index) {
    auto* cell = CreateTableCell();
    m_TableCells.insert(at(m_TableCells, index), cell);
    MarkTableCells();
    return cell;
}

JcidTableCellNode* JcidTableRowNode::CreateTableCell() {
    return adopt<JcidTableCellNode>(*this);
}

void JcidTableRowNode::DeleteTableCell(JcidTableCellNode* cell) {
    if (!cell) return;
    m_TableCells.remove(cell);
    MarkTableCells();
    SendDeletedToTreeRoot(cell);
}

void JcidTableRowNode::InsertTableCellID(const UUIDex& oid, unsigned index) {
    m_TableCellsIDs.insert(at(m_TableCellsIDs, index), oid);
}

void JcidTableRowNode::MoveTableCellID(unsigned from, unsigned to) {
    if (from >= m_TableCellsIDs.size()) return;
    auto it = at(m_TableCellsIDs, from);
    const UUIDex id = *it;
    m_TableCellsIDs.erase(it);
    m_TableCellsIDs.insert(at(m_TableCellsIDs, to), id);
    _setFieldMask(kCellsIds);
}

void JcidTableRowNode::SetCellWidth(JcidTableCellNode* cell, float width, bool locked) {
    auto* table = dynamic_cast<JcidTableNode*>(parent);
    if (!table) return;
    unsigned index = 0;
    for (auto* c : m_TableCells) {
        if (c == cell) break;
        ++index;
    }
    table->SetColumnWidth(index, width, locked);
}

void JcidTableRowNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    if (m_TableCellsIDs.empty() || !factory) return;
    MarkTableCells();
    for (const auto& id : m_TableCellsIDs) {
        auto* cell =
            dynamic_cast<JcidTableCellNode*>(factory->GetFormatObject(this, id, typeid(JcidTableCellNode)));
        if (cell)
            m_TableCells.push_back(cell);
        else
            KLOG(kLogProject, 1) << "Error when building hierarchy for TableRowNode" << EndL;
    }
}

void JcidTableRowNode::GatherChanges() {
    refresh_list(*this, m_TableCells, m_TableCellsIDs, kCellsObjects, kCellsIds);
    if (changedMask != 0) SetLastModifiedTime(DateTime::NowUTC());
}

bool JcidTableRowNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, kElementChildNodes, 2, m_TableCellsIDs);
    // The table realigns its columns when one of its rows changed.
    if (FormatObject* table = merger.format_object_parent(oid)) {
        if (!merger.conflicted(table->GetOid())) merger.format_object_changed(table);
    }
    return true;
}

std::function<void()> JcidTableRowNode::DeleteChild(const UUIDex& child) {
    return _deleteChildSoft(*this, m_TableCells, kCellsObjects, m_TableCellsIDs, kCellsIds, child);
}

void JcidTableRowNode::DeleteFromCollections(UUIDex id) {
    m_TableCellsIDs.remove(id);
    m_TableCells.remove_if([&id](JcidTableCellNodeGenerated* cell) { return cell && cell->GetOid() == id; });
}

void JcidTableRowNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidTableRowNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* cell : m_TableCells) children.push_back(cell);
}

bool JcidTableRowNode::HasOidReferences() const {
    return !m_TableCells.empty();
}

int JcidTableRowNode::newer(FormatObject* other) {
    auto* row = dynamic_cast<JcidTableRowNode*>(other);
    if (!row) return 0;
    return newerByTime(m_LastModifiedTime, row->m_LastModifiedTime);
}

// --- cell ---------------------------------------------------------------------

void JcidTableCellNode::InitPropertyDefaults() {
    JcidTableCellNodeGenerated::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    MarkRgOutlineIndentDistance();
    m_RgOutlineIndentDistance = {0.5f, 0.0f, 0.75f, 0.75f};
    SetBodyTextAlignment(0);
    SetOutlineElementChildLevel(1);
    SetEnforceOutlineStructure(true);
    CreateRichTextElement();
}

IChildNodeOfOutline* JcidTableCellNode::CreateRichTextElement() {
    JcidOutlineElementNode* element = CreateOutlineElement();
    element->CreateRichTextElement();
    return element;
}

void JcidTableCellNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    if (!m_ElementChildNodesIDs.empty() && factory) {
        MarkElementChildNodes();
        for (const auto& id : m_ElementChildNodesIDs) {
            FormatObject* made = factory->GetFormatObject(this, id, ChildNodeOfOutlineTypeDetect);
            if (auto* child = dynamic_cast<IChildNodeOfOutline*>(made))
                m_ElementChildNodes.push_back(child);
            else
                KLOG(kLogProject, 1) << "Error when building hierarchy for TableCellNode" << EndL;
        }
    }
    // Identifiers that resolved to nothing leave the stored list at once.
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kElementsObjects, kElementsIds);
}

void JcidTableCellNode::ReadRgOutlineIndentDistance() {
    std::list<float> values;
    OutlineIndentDistance::Read(m_RgOutlineIndentDistanceData, values);
    SetRgOutlineIndentDistance(&values);
}

void JcidTableCellNode::GatherChanges_RgOutlineIndentDistance() {
    if (!m_RgOutlineIndentDistance.empty()) {
        std::list<float> stored;
        OutlineIndentDistance::Read(m_RgOutlineIndentDistanceData, stored);
        if (floatsDiffer(stored, m_RgOutlineIndentDistance)) {
            _setChangedMask(kIndentData);
            m_RgOutlineIndentDistanceData = OutlineIndentDistance::Write(&m_RgOutlineIndentDistance);
        }
    }
    if (m_RgOutlineIndentDistanceData) _setNotEmptyMask(kIndentData);
}

void JcidTableCellNode::GatherChanges() {
    GatherChanges_RgOutlineIndentDistance();
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kElementsObjects, kElementsIds);
    if (changedMask != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidTableCellNode::deleteEmptyChildrenNodes() {
    std::vector<FormatObject*> noted;
    collect_empty_children(m_ElementChildNodes, noted);
    for (FormatObject* node : noted) DeleteChild(node->GetOid());
}

bool JcidTableCellNode::IsValid() {
    return !m_ElementChildNodes.empty();
}

void JcidTableCellNode::ValidateAndFix() {
    JcidTableCellNodeGenerated::ValidateAndFix();
    if (m_ElementChildNodes.empty()) {
        KLOG(kLogProject, 1)
            << "Error when building hierarchy for TableCellNode. Empty cell. Adding Rich Text Element"
            << EndL;
        CreateRichTextElement();
    }
}

void JcidTableCellNode::SetWidth(float width, bool locked) {
    if (auto* row = dynamic_cast<JcidTableRowNode*>(parent)) row->SetCellWidth(this, width, locked);
}

std::function<void()> JcidTableCellNode::DeleteChildElementNode(const UUIDex& child) {
    return _deleteChildSoft(*this, m_ElementChildNodes, kElementsObjects, m_ElementChildNodesIDs,
                            kElementsIds, child);
}

std::function<void()> JcidTableCellNode::DeleteChild(const UUIDex& child) {
    return DeleteChildElementNode(child);
}

bool JcidTableCellNode::InsertOutlineElementIDAfter(IChildNodeOfOutline* node, IChildNodeOfOutline* after) {
    if (!node || !after) return false;
    auto found = std::find(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), after);
    if (found != m_ElementChildNodes.end()) {
        m_ElementChildNodes.insert(std::next(found), node);
        _setFieldMask(kElementsObjects);
        return true;
    }
    FormatObject* afterNode = as_format_object(after);
    FormatObject* newNode = as_format_object(node);
    if (!afterNode || !newNode) return false;
    auto id = std::find(m_ElementChildNodesIDs.begin(), m_ElementChildNodesIDs.end(), afterNode->GetOid());
    if (id == m_ElementChildNodesIDs.end()) return false;
    m_ElementChildNodesIDs.insert(std::next(id), newNode->GetOid());
    _setFieldMask(kElementsIds);
    return true;
}

bool JcidTableCellNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, kElementChildNodes, 2, m_ElementChildNodesIDs);
    return true;
}

void JcidTableCellNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidTableCellNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* child : m_ElementChildNodes) {
        if (FormatObject* node = as_format_object(child)) children.push_back(node);
    }
}

bool JcidTableCellNode::HasOidReferences() const {
    return !m_ElementChildNodes.empty();
}

void JcidTableCellNode::DeleteFromCollections(UUIDex id) {
    m_ElementChildNodesIDs.remove(id);
    m_ElementChildNodes.remove_if([&id](IChildNodeOfOutline* child) {
        FormatObject* node = as_format_object(child);
        return node && node->GetOid() == id;
    });
}

int JcidTableCellNode::newer(FormatObject* other) {
    auto* cell = dynamic_cast<JcidTableCellNode*>(other);
    if (!cell) return 0;
    return newerByTime(m_LastModifiedTime, cell->m_LastModifiedTime);
}

}  // namespace Korvanth::MSONE
