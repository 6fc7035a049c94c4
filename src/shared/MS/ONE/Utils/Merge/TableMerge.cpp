#include "shared/MS/ONE/Utils/Merge/TableMerge.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/TableNode.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONE {

namespace {

constexpr unsigned short kTableJcidIndex = 0x0022;
constexpr unsigned short kTableRowJcidIndex = 0x0023;

// The i-th cell identifier of a row, or null when the row is shorter.
const UUIDex* cellAt(const JcidTableRowNode& row, size_t index) {
    const auto& ids = row.CellIDs();
    if (index >= ids.size()) return nullptr;
    return &*std::next(ids.begin(), static_cast<std::ptrdiff_t>(index));
}

template <class T>
const T* entryAt(const std::list<T>& list, size_t index) {
    if (index >= list.size()) return nullptr;
    return &*std::next(list.begin(), static_cast<std::ptrdiff_t>(index));
}

}  // namespace

void _merge_gather_columns(const JcidTableNode& table, TableColumnMap& columns, TableLockMap& locks,
                           TableWidthMap& widths) {
    const auto rows = table.Rows();
    const auto* widthList = table.GetTableColumnWidths();
    const auto* lockList = table.GetTableColumnsLocked();
    for (size_t i = 0; i < table.GetColumnCount(); ++i) {
        // A table that is not valid may list fewer widths than columns:
        // nothing is known of the missing ones, and no width is made up.
        const float* width = entryAt(*widthList, i);
        if (width == nullptr) break;
        const bool* lockEntry = entryAt(*lockList, i);
        const bool locked = lockEntry != nullptr && *lockEntry;

        TableColumn column = std::make_shared<std::set<UUIDex>>();
        for (const JcidTableRowNode* row : rows) {
            const UUIDex* id = cellAt(*row, i);
            if (id == nullptr) continue;
            if (auto known = columns.find(*id); known != columns.end()) {
                column = known->second;
                break;
            }
        }
        for (const JcidTableRowNode* row : rows) {
            const UUIDex* id = cellAt(*row, i);
            if (id == nullptr || *id == UUIDex::Empty() || columns.count(*id)) continue;
            widths[*id] = *width;
            locks[*id] = locked;
            column->insert(*id);
            columns[*id] = column;
        }
    }
}

TableColumn _merge_find_column(const JcidTableNode& table, const TableColumnMap& columns, int index) {
    std::vector<const JcidTableRowNode*> rows;
    for (const JcidTableRowNode* row : table.Rows()) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const JcidTableRowNode* a, const JcidTableRowNode* b) {
        return a->CellIDs().size() > b->CellIDs().size();
    });
    for (const JcidTableRowNode* row : rows) {
        const UUIDex* id = cellAt(*row, static_cast<size_t>(index));
        if (id == nullptr) continue;
        if (auto known = columns.find(*id); known != columns.end()) return known->second;
    }
    throw std::runtime_error("Unable to find column");
}

bool _merge_contains_column(const JcidTableNode& table, int index) {
    for (const JcidTableRowNode* row : table.Rows())
        if (row->CellIDs().size() > static_cast<size_t>(index)) return true;
    return false;
}

void _merge_fill_with_empty(FormatObjectMerger& merger, const JcidTableNode& table, const TableColumn& column,
                            int index, TableLockMap& locks, TableWidthMap& widths) {
    if (!column || column->empty()) throw std::runtime_error("Unable to find column");
    const UUIDex& first = *column->begin();
    const float width = widths.at(first);
    const bool locked = locks.at(first);
    const auto position = static_cast<size_t>(index);

    std::vector<JcidTableRowNode*> changed;
    for (JcidTableRowNode* row : table.Rows()) {
        if (const UUIDex* id = cellAt(*row, position); id != nullptr && column->count(*id)) continue;
        size_t found = 0;
        bool present = false;
        for (const UUIDex& id : row->CellIDs()) {
            if (column->count(id)) {
                present = true;
                break;
            }
            ++found;
        }
        if (present) {
            row->MoveTableCellID(static_cast<unsigned>(found), static_cast<unsigned>(position));
        } else {
            JcidTableCellNode* cell = row->CreateTableCell();
            widths[cell->GetOid()] = width;
            locks[cell->GetOid()] = locked;
            row->InsertTableCellID(cell->GetOid(), static_cast<unsigned>(position));
            merge_gather_changes(merger, cell);
        }
        if (std::find(changed.begin(), changed.end(), row) == changed.end()) changed.push_back(row);
    }
    for (JcidTableRowNode* row : changed) merger.format_object_changed(row);
}

void _merge_fill_with_empty(FormatObjectMerger& merger, const JcidTableNode& table,
                            const TableColumnMap& columns, TableLockMap& locks, TableWidthMap& widths) {
    for (int i = 0; _merge_contains_column(table, i); ++i) {
        // Every pass gives each row a cell at i; a table wider than the
        // stored forms allow cannot come out of it.
        if (i >= static_cast<int>(kMaxTableColumns)) throw std::runtime_error("Unable to find column");
        _merge_fill_with_empty(merger, table, _merge_find_column(table, columns, i), i, locks, widths);
    }
}

void JcidTableNode::merge_complete(FormatObjectMerger& merger) {
    auto* dstTable = dynamic_cast<JcidTableNode*>(merger.format_object_create_dst(oid, nullptr));
    auto* srcTable = dynamic_cast<JcidTableNode*>(merger.format_object_create_src(oid, nullptr));
    if (m_TableRowsIDs.empty()) return;

    TableColumnMap columns;
    TableLockMap locks;
    TableWidthMap widths;
    merger.format_object_bind_children(*this);
    if (dstTable) merger.format_object_bind_children_dst(*dstTable);
    if (srcTable) merger.format_object_bind_children_src(*srcTable);
    // The destination first: a cell both versions have keeps its width and
    // lock from there.
    if (dstTable) _merge_gather_columns(*dstTable, columns, locks, widths);
    if (srcTable) _merge_gather_columns(*srcTable, columns, locks, widths);

    _merge_fill_with_empty(merger, *this, columns, locks, widths);

    const auto rows = Rows();
    m_TableColumnsLocked.clear();
    m_TableColumnWidths.clear();
    const size_t count = rows.empty() ? 0 : rows.front()->CellIDs().size();
    for (size_t i = 0; i < count; ++i) {
        bool found = false;
        for (const JcidTableRowNode* row : rows) {
            const UUIDex* id = cellAt(*row, i);
            if (id == nullptr || !locks.count(*id) || !widths.count(*id)) continue;
            m_TableColumnsLocked.push_back(locks.at(*id));
            m_TableColumnWidths.push_back(widths.at(*id));
            found = true;
            break;
        }
        if (!found) throw std::runtime_error("Unable to find locked and width for column");
    }
    MarkTableColumnsLocked();
    MarkTableColumnWidths();
    SetRowCount(static_cast<uint32_t>(m_TableRowsIDs.size()));
    SetColumnCount(static_cast<uint32_t>(count));
    GatherChanges_TableColumnsLocked();
    GatherChanges_TableColumnWidths();
    merger.format_object_changed(this);
}

bool validate(JcidTableNode& table, std::shared_ptr<IFormatObjectFactory> factory) {
    table.BindChildrenIfNeeded(factory.get());
    // The table rules look into the cells, so they are bound too; but binding
    // gives an empty cell a paragraph, so emptiness is judged on the stored
    // identifiers first.
    for (JcidTableRowNode* row : table.Rows()) {
        row->BindChildrenIfNeeded(factory.get());
        for (JcidTableCellNode* cell : row->Cells()) {
            if (!cell->IsChildrenBound() && cell->GetElementChildNodesIDs()->empty()) return false;
            cell->BindChildrenIfNeeded(factory.get());
        }
    }
    return table.IsValid();
}

bool validate_tables(std::shared_ptr<MSONESTORE::RevisionManifest> revision) {
    if (!revision) return true;
    std::set<UUIDex> tables, rows;
    for (const auto& object : revision->GetObjects()) {
        if (!object) continue;
        const unsigned short index = object->GetJCID().GetIndex();
        if (index == kTableJcidIndex) tables.insert(object->GetOID());
        if (index == kTableRowJcidIndex) rows.insert(object->GetOID());
    }
    if (tables.empty() && rows.empty()) return true;

    const MSONESTORE::ObjectTree tree = MSONESTORE::nodes_all(revision);
    for (const UUIDex& row : rows)
        if (auto node = tree.nodes.find(row); node != tree.nodes.end()) tables.insert(node->second.parent);

    auto factory = std::make_shared<FormatObjectFactory4ObjectsMapUnsafe>(tree.objects);
    bool valid = true;
    for (const UUIDex& id : tables) {
        auto* table = dynamic_cast<JcidTableNode*>(factory->GetFormatObject(nullptr, id, typeid(void)));
        // A row hung below something else names no table to check.
        if (table == nullptr) continue;
        if (!validate(*table, factory)) {
            valid = false;
            break;
        }
    }
    std::vector<std::unique_ptr<FormatObject>> made;
    for (const auto& [id, node] : factory->Cache()) made.emplace_back(node);
    return valid;
}

}  // namespace Korvanth::MSONE
