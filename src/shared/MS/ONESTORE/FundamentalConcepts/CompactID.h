#pragma once
// [MS-ONESTORE] CompactID: a 4-byte stand-in for an extended GUID, n in the
// low 8 bits and an index into a global identification table in the high 24.

#include <cstdint>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class GlobalIdentificationTable;

class CompactID {
public:
    // Largest index the 24 bits hold.
    static constexpr uint32_t MAX_GUID_INDEX = 0xFFFFFF;

    // Empty: n 0, index 0, zero GUID.
    CompactID() = default;
    // n 0, index 0, zero GUID, not empty, resolving through `table`.
    explicit CompactID(std::shared_ptr<GlobalIdentificationTable> table);
    // n and GUID of `id`, index 0, no table, not empty.
    explicit CompactID(const UUIDex& id);

    // Reads the 4 bytes; a bound CompactID resolves its GUID through its table.
    void Read(Stream& stream);
    // Takes the 4-byte value as stored, as Read does.
    void SetValue(uint32_t value);
    // Throws std::runtime_error when n does not fit a byte.
    void Write(Stream& stream) const;

    // The 4-byte value as written (0 when n is 0).
    uint32_t GetValue() const;

    UUIDex GetExtendedGuid() const { return UUIDex(guid_, n_); }
    bool IsEmpty() const { return empty_; }

    uint16_t GetN() const { return n_; }
    void SetN(uint16_t n) {
        n_ = n;
        empty_ = false;
    }
    uint32_t GetGuidIndex() const { return guidIndex_; }
    void SetGuidIndex(uint32_t index) {
        guidIndex_ = index;
        empty_ = false;
    }
    const UUID& GetGuid() const { return guid_; }
    void SetGuid(const UUID& guid) {
        guid_ = guid;
        empty_ = false;
    }
    const std::shared_ptr<GlobalIdentificationTable>& GetTable() const { return table_; }
    void SetTable(std::shared_ptr<GlobalIdentificationTable> table) { table_ = std::move(table); }

private:
    uint16_t n_ = 0;
    uint32_t guidIndex_ = 0;
    UUID guid_;
    bool empty_ = true;
    std::shared_ptr<GlobalIdentificationTable> table_;
};

}  // namespace Korvanth::MSONESTORE
