#pragma once
// What the notebook-folder file managers need around them: the header
// fields that the attributes of section and table-of-contents files carry
// (and the sync engine stores), the names that sync clients give conflicted
// copies, the folders where failed merges leave their traces, the
// exception of a merge that met a locked section, and the structure digest
// that tells whether a restored file is the one the sync engine recorded.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/FileManager.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRUUID.h"

// An item's attributes; for a non-empty section or table of contents also
// the identity of its file header under the keys below (`sync`).
struct MWItemAttributes : Platform::FileAttributes {
    nlohmann::json sync = nlohmann::json::object();
};

// Reading and writing the header keys of an attribute dictionary; a missing
// key reads as none or 0.
namespace SyncState {
inline constexpr char kFileGuid[] = "file_guid";
inline constexpr char kRevision[] = "revision";
inline constexpr char kExpectedLength[] = "expected_length";
inline constexpr char kTransactionCount[] = "transaction_count";
inline constexpr char kFileHash[] = "file_hash";

// A stored text is turned into an identifier; none for a missing key or a
// value that is no identifier text.
std::optional<KRUUID> onenoteGuidFile(const nlohmann::json& attrs);
void setOnenoteGuidFile(nlohmann::json& attrs, const KRUUID& guid);
uint64_t onenoteFileVersionGeneration(const nlohmann::json& attrs);
void setOnenoteFileVersionGeneration(nlohmann::json& attrs, uint64_t value);
uint64_t onenoteExpectedFileLength(const nlohmann::json& attrs);
void setOnenoteExpectedFileLength(nlohmann::json& attrs, uint64_t value);
uint32_t onenoteTransactionsInLog(const nlohmann::json& attrs);
void setOnenoteTransactionsInLog(nlohmann::json& attrs, uint32_t value);
// Stored and returned as it is; null when missing.
nlohmann::json onenoteFileHash(const nlohmann::json& attrs);
void setOnenoteFileHash(nlohmann::json& attrs, nlohmann::json hash);
}  // namespace SyncState

// The names sync clients give the second version of a file changed on two
// machines. `copy` and `original` are names without extension; `copy` is a
// conflicted copy of `original` when it is `original` followed by
// - " (" ... ")" holding "conflicted copy" (Dropbox and the like), or
// - a blank and a whole decimal number from 1 up (iCloud Drive: "Notes 2").
// A duplicate a person made on purpose ("Notes copy", "Notes (copy)",
// "Notes - Copy") is none of these.
bool MWIsConflictedCopyName(const std::string& copy, const std::string& original);

// The sync engine's exception of a node it must skip, and the one of a merge
// that needs the key of a locked section.
class KRSyncSkipNodeException : public KRException {
public:
    KRSyncSkipNodeException(std::string shortCode, const std::string& reason);
    const std::string& shortCode() const { return shortCode_; }

private:
    std::string shortCode_;
};

class KRSyncMergeLockedException : public KRSyncSkipNodeException {
public:
    explicit KRSyncMergeLockedException(const std::string& reason)
        : KRSyncSkipNodeException("merge_locked", reason) {}
    static KRSyncMergeLockedException newWithReason(const std::string& reason) {
        return KRSyncMergeLockedException(reason);
    }
};

// Folders under the merge-trace folder that keep copies of files a merge or
// a restore could not use, so that nothing a person wrote is lost and the
// failure can be looked at: <toMergeTrace>/<kind>/<name> (<date>)/ with the
// files in "src" and "dst" and a call-stack text in "stk". Only the newest
// FormatLimits::kMaxMergeTraces folders of each kind are kept.
namespace MWMergeTrace {
// Writes a trace; the folder made, none when it could not be made. Each
// file that exists is copied; failures are logged, never thrown.
std::optional<std::string> write(const std::string& kind, const std::string& name,
                                 const std::optional<std::string>& src,
                                 const std::optional<std::string>& dst);
// The trace folders of a kind, oldest first.
std::vector<std::string> list(const std::string& kind);
}  // namespace MWMergeTrace

// The structure digest of a revision-store file as the sync engine records
// it: the header's identity and length fields and a SHA-256 digest of the
// bytes up to the length the header declares.
namespace FSSStructureHash {
// Null when the file cannot be read as a store of either container.
nlohmann::json buildStructureMeta(const std::string& path);
// False when `meta` is null or the two differ (logged).
bool compareStructureMeta(const nlohmann::json& meta, const nlohmann::json& other);
}  // namespace FSSStructureHash
