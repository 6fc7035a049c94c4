#pragma once
// [MS-ONESTORE] global identification table: maps the indexes of CompactIDs
// to GUIDs for one object group or one revision; read from and written as
// GlobalIdTable file nodes.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"
#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class FileNodeList;

// A table's entries in index order. Tables hold a few entries, and their
// indexes nearly always run 0, 1, 2, ...: an entry is then found at its own
// place, else by a binary search.
class GitEntries {
public:
    using value_type = std::pair<uint32_t, UUID>;
    using const_iterator = std::vector<value_type>::const_iterator;

    GitEntries() = default;
    GitEntries(std::initializer_list<value_type> entries);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const_iterator find(uint32_t index) const;
    size_t count(uint32_t index) const { return find(index) != end() ? 1 : 0; }
    // Throws std::out_of_range when there is no entry of that index.
    const UUID& at(uint32_t index) const;

    // Sets the entry, replacing an earlier one of that index.
    void assign(uint32_t index, const UUID& guid);
    void reserve(size_t count) { entries_.reserve(count); }
    void clear() { entries_.clear(); }

    friend bool operator==(const GitEntries&, const GitEntries&) = default;

private:
    std::vector<value_type> entries_;
};

// Always owned by a std::shared_ptr: the CompactIDs it makes hold it.
class GlobalIdentificationTable : public std::enable_shared_from_this<GlobalIdentificationTable> {
public:
    using Ptr = std::shared_ptr<GlobalIdentificationTable>;

    GlobalIdentificationTable() = default;
    // Entries and dependency.
    GlobalIdentificationTable(const GlobalIdentificationTable& other);
    GlobalIdentificationTable& operator=(const GlobalIdentificationTable& other);
    // Empty, copying from `dependency` when read.
    explicit GlobalIdentificationTable(std::shared_ptr<GlobalIdentificationTable> dependency);
    virtual ~GlobalIdentificationTable() = default;

    virtual const GitEntries& Entries() const { return entries_; }
    // Sets the entry, replacing an earlier one of that index.
    void EntryAdd(const uint32_t& index, const UUID& guid);

    const std::shared_ptr<GlobalIdentificationTable>& GetDependency() const { return dependency_; }

    // Reads GlobalIdTable nodes until the end node (or the end of the list).
    // Broken copy and map instructions are logged and passed over.
    virtual void Read(FileNodeList* list, bool copyDependency);
    // Appends the start node (by the file kind of the list's store), one
    // entry node per entry in index order, and the end node.
    virtual void Write(FileNodeList* list, Stream& stream);

    // (GUID of the index, n); the empty extended GUID for n 0; the zero GUID
    // (logged) for an index the table lacks.
    virtual UUIDex ResolveGuid(const CompactID& id) const;
    // Resolves `count` stored CompactID words (little-endian, 4 bytes each)
    // into `out`, each as ResolveGuid would for that word.
    virtual void ResolveStored(const unsigned char* raw, uint32_t count, UUIDex* out) const;
    // Whether resolving those words finds the GUID of every index they name.
    virtual bool HoldsStored(const unsigned char* raw, uint32_t count) const;
    // A CompactID bound to this table with n 0.
    virtual CompactID CreateCompactID();
    // A CompactID bound to this table for `id`, entering its GUID under an
    // index no entry uses when the table does not hold it yet.
    virtual CompactID CreateCompactID(const UUIDex& id);

private:
    // The GUID of the index, or null when the table lacks it.
    const UUID* find(uint32_t index) const;

    GitEntries entries_;
    std::shared_ptr<GlobalIdentificationTable> dependency_;
};

// Resolves every CompactID to the empty extended GUID: for code that reads or
// encodes object data without resolving identifiers.
class GlobalIdentificationTableStub : public GlobalIdentificationTable {
public:
    UUIDex ResolveGuid(const CompactID& id) const override;
    void ResolveStored(const unsigned char* raw, uint32_t count, UUIDex* out) const override;
    bool HoldsStored(const unsigned char*, uint32_t) const override { return true; }
};

// Hands out new object identifiers whose n fits the byte of a CompactID.
class IdRegistry {
public:
    IdRegistry();
    // The current identifier; then n grows, or a new GUID starts at n 1 once
    // n has reached 255.
    UUIDex GetNext();
    void Register(const UUIDex&) {}

private:
    UUIDex next_;
};

}  // namespace Korvanth::MSONESTORE
