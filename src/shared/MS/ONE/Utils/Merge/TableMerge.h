#pragma once
// After a three-way merge of a table's rows and of each row's cells on
// their own, the rows may disagree about the columns (one side inserted,
// deleted or moved one). The table's merge completion puts every cell back
// in its column, gives rows an empty cell where they have none, and rebuilds
// the per-column widths and locks; the validators check the table rules.
//
// A column has no identity of its own: it is the set of cell identifiers
// that stood in it in either version, shared by all of them.

#include <map>
#include <memory>
#include <set>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class RevisionManifest;
}

namespace Korvanth::MSONE {

class FormatObjectMerger;
class IFormatObjectFactory;
class JcidTableNode;

using TableColumn = std::shared_ptr<std::set<UUIDex>>;
using TableColumnMap = std::map<UUIDex, TableColumn>;
using TableLockMap = std::map<UUIDex, bool>;
using TableWidthMap = std::map<UUIDex, float>;

// Records the columns of one version's table (its rows must be bound).
void _merge_gather_columns(const JcidTableNode& table, TableColumnMap& columns, TableLockMap& locks,
                           TableWidthMap& widths);
// The column at a position of the merged table; std::runtime_error "Unable
// to find column" when no row's cell there belongs to a known column.
TableColumn _merge_find_column(const JcidTableNode& table, const TableColumnMap& columns, int index);
// Some row has a cell at that position.
bool _merge_contains_column(const JcidTableNode& table, int index);
// Puts the cells of one column at `index` in every row, adding empty cells.
void _merge_fill_with_empty(FormatObjectMerger& merger, const JcidTableNode& table, const TableColumn& column,
                            int index, TableLockMap& locks, TableWidthMap& widths);
// The same for every column, until all rows have one cell per column.
void _merge_fill_with_empty(FormatObjectMerger& merger, const JcidTableNode& table,
                            const TableColumnMap& columns, TableLockMap& locks, TableWidthMap& widths);

// Binds the table's rows and their cells if needed, then checks the table.
bool validate(JcidTableNode& table, std::shared_ptr<IFormatObjectFactory> factory);
// Every table the revision touches, directly or through one of its rows.
bool validate_tables(std::shared_ptr<MSONESTORE::RevisionManifest> revision);

}  // namespace Korvanth::MSONE
