#pragma once
// Helpers of the file-structure tests: byte-level editing of store images
// and small synthetic stores whose transaction log the test lays out itself.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "shared/MS/ONESTORE/FileStructure/Header.h"

namespace StoreBytes {

using Bytes = std::vector<uint8_t>;

void putU32(Bytes& bytes, size_t offset, uint32_t value);
void putU64(Bytes& bytes, size_t offset, uint64_t value);
uint32_t getU32(const Bytes& bytes, size_t offset);
uint64_t getU64(const Bytes& bytes, size_t offset);

// The 1024 bytes of a header as Header::Write produces them.
Bytes headerBytes(Korvanth::MSONESTORE::Header& header);

// A store of `fileSize` bytes whose header is a new section (or table of
// contents) header with its transaction log at 1024 (1024 bytes long) and
// `transactions` transactions; entries are written by the caller.
Bytes syntheticStore(bool toc, uint32_t transactions, size_t fileSize = 2048);

// Writes entries (srcID, switch) at `offset`, closing each transaction in
// `transactions` with a sentinel whose CRC is right (or wrong when
// `breakCrc`); returns the offset after the last entry.
struct Entry {
    uint32_t src;
    uint32_t value;
};
size_t writeLog(Bytes& bytes, size_t offset, bool toc, const std::vector<std::vector<Entry>>& transactions,
                bool breakCrc = false);

}  // namespace StoreBytes
