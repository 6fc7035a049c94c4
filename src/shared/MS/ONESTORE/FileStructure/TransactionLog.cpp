#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <set>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* PROJECT = "re_vivuzodo_zid";
constexpr uint64_t ENTRY_SIZE = 8;

// Generations are drawn from one counter for all logs, so that a log made
// where another one was never repeats its value.
uint64_t nextGeneration() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

constexpr uint64_t LINK_SIZE = FileChunkReference64x32::ENCODED_SIZE;  // 12
constexpr uint64_t NEW_FRAGMENT_SIZE = 1024;

// A log fragment is usable when it lies wholly inside the file, below the
// 4 GiB that the log's 32-bit positions reach, and has room for an entry
// besides its link.
bool fragmentFits(const FileNodeChunkReference& r, uint64_t fileLength) {
    const uint64_t pos = r.GetPosition();
    const uint64_t size = r.GetSize();
    return size >= Limits::MIN_LOG_FRAGMENT_SIZE && pos < fileLength && size <= fileLength - pos &&
           pos + size <= Limits::MAX_LIST_POSITION;
}

uint32_t feed(const ICrcAlgorithm& crc, uint32_t running, const TransactionEntry& entry) {
    uint8_t bytes[ENTRY_SIZE];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(entry.srcID >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(entry.TransactionEntrySwitch >> (8 * i));
    }
    return crc.GenerateCrcPart(bytes, ENTRY_SIZE, running, false);
}

// The checksum a sentinel carries for the running value before it. A log
// whose first transaction has no entry has always carried the complement
// of 0 there, and the stores written so keep reading as they did.
uint32_t sentinelCrc(const ICrcAlgorithm& crc, uint32_t running, bool nothingFed) {
    return crc.FinalizeCrc(nothingFed ? 0 : running);
}

}  // namespace

TransactionEntry::TransactionEntry(Stream& stream) {
    Read(stream);
}

void TransactionEntry::Read(Stream& stream) {
    uint8_t bytes[ENTRY_SIZE];
    if (StreamBytes::remaining(stream) < ENTRY_SIZE)
        throw DamagedFileError("The transaction log is truncated");
    StreamBytes::readExact(stream, bytes, ENTRY_SIZE);
    srcID = loadU32(bytes);
    TransactionEntrySwitch = loadU32(bytes + 4);
}

void TransactionEntry::Write(Stream& stream) const {
    writeUInt32LE(stream, srcID);
    writeUInt32LE(stream, TransactionEntrySwitch);
}

std::vector<uint8_t> TransactionEntry::extractData() const {
    std::vector<uint8_t> out(ENTRY_SIZE);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(srcID >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(TransactionEntrySwitch >> (8 * i));
    }
    return out;
}

void TransactionLog::Read(StreamOS& store) {
    generation_ = nextGeneration();
    committed_.clear();
    pending_.clear();
    opened_ = false;
    crcMismatch_ = false;
    damaged_ = false;
    runningCrc_ = 0;
    writePosition_ = 0;
    entryAreaEnd_ = 0;

    const Header& header = *store.header();
    tranCount_ = header.cTransactionsInLog;
    const uint64_t fileLength = static_cast<uint64_t>(store.Length());
    const std::shared_ptr<FileChunkReference64x32>& first = header.fcrTransactionLog;

    if (is_bad(first)) {
        if (tranCount_ != 0) throw DamagedFileError("The header names transactions but no transaction log");
        return;
    }
    if (!fragmentFits(*first, fileLength))
        throw DamagedFileError("The transaction log lies outside the file");
    const ICrcAlgorithm* crc = store.crc();
    if (tranCount_ != 0 && !crc) throw DamagedFileError("The store has no checksum for its transaction log");
    if (crc) runningCrc_ = crc->InitialCrc();

    uint64_t cur = first->GetPosition();
    uint64_t end = cur + first->GetSize() - LINK_SIZE;
    std::set<uint64_t> visited{cur};
    store.Seek(static_cast<long long>(cur), SeekOriginBegin);

    // Moves on to the next fragment when the current one has no room for
    // another entry. False when there is none to move to.
    auto advance = [&]() -> bool {
        if (cur + ENTRY_SIZE <= end) return true;
        FileChunkReference64x32 next(store);
        if (is_bad(&next)) return false;
        if (!fragmentFits(next, fileLength) || visited.count(next.GetPosition()) != 0) {
            KLOG(PROJECT, 1) << "Transaction log references out of file" << EndL;
            return false;
        }
        visited.insert(next.GetPosition());
        cur = next.GetPosition();
        end = cur + next.GetSize() - LINK_SIZE;
        store.Seek(static_cast<long long>(cur), SeekOriginBegin);
        return true;
    };

    // The last count of each list is the one in force. Counts go into the
    // sorted vector as they come: a list beyond the last is appended, a list
    // already there is updated in place; the few lists that come out of
    // order wait aside and are merged in once, also when reading stops with
    // an error.
    std::vector<Count> aside;
    // Most transactions bring a list of their own: room for one per
    // transaction saves regrowing, within a bound a damaged count cannot pass.
    committed_.reserve(std::min<size_t>(tranCount_, 4096));
    const auto record = [&](uint32_t listID, uint32_t count) {
        if (committed_.empty() || listID > committed_.back().first) {
            committed_.emplace_back(listID, count);
            return;
        }
        // Lists are mostly numbered one after another: where the numbers
        // up to this one have no gap, its count lies at its offset from the
        // first, found without a search.
        if (const uint32_t offset = listID - committed_.front().first; listID >= committed_.front().first &&
                                                                       offset < committed_.size() &&
                                                                       committed_[offset].first == listID) {
            committed_[offset].second = count;
            return;
        }
        const auto it = std::lower_bound(committed_.begin(), committed_.end(), listID,
                                         [](const Count& entry, uint32_t id) { return entry.first < id; });
        if (it->first == listID)
            it->second = count;
        else
            aside.emplace_back(listID, count);
    };
    const auto mergeAside = [&] {
        if (aside.empty()) return;
        std::stable_sort(aside.begin(), aside.end(),
                         [](const Count& a, const Count& b) { return a.first < b.first; });
        size_t kept = 0;
        for (size_t i = 0; i < aside.size(); ++i) {
            if (kept > 0 && aside[kept - 1].first == aside[i].first)
                aside[kept - 1] = aside[i];
            else
                aside[kept++] = aside[i];
        }
        aside.resize(kept);
        // A list aside was never in the vector: the two hold different lists.
        const size_t middle = committed_.size();
        committed_.insert(committed_.end(), aside.begin(), aside.end());
        std::inplace_merge(committed_.begin(), committed_.begin() + static_cast<std::ptrdiff_t>(middle),
                           committed_.end(),
                           [](const Count& a, const Count& b) { return a.first < b.first; });
    };

    uint32_t running = runningCrc_;
    try {
        for (uint32_t t = 0; t < tranCount_ && !damaged_; ++t) {
            uint32_t entries = 0;
            for (;;) {
                // Entries are read only inside the log's fragments: a log that
                // runs out of them before the header's last transaction is
                // damaged, and what it would add is not taken.
                if (!advance()) {
                    KLOG(PROJECT, 1) << "Transaction log ends before its last transaction" << EndL;
                    damaged_ = true;
                    break;
                }
                // Bytes in memory: the entries left in this fragment are
                // read where they lie, in one run, with the same checks.
                if (InPlaceBytes* bytes = store.inPlace(); bytes && bytes->position == cur) {
                    const size_t run = static_cast<size_t>((end - cur) / ENTRY_SIZE * ENTRY_SIZE);
                    if (bytes->remaining() >= run && bytes->readable(bytes->position, run)) {
                        const unsigned char* const first = bytes->data + bytes->position;
                        const unsigned char* at = first;
                        // The entries taken since `fed` go to the checksum
                        // in one piece where its value is next needed.
                        const unsigned char* fed = first;
                        const auto feedUpTo = [&](const unsigned char* to) {
                            if (to != fed)
                                running =
                                    crc->GenerateCrcPart(fed, static_cast<size_t>(to - fed), running, false);
                            fed = to;
                        };
                        // The transactions that follow in the run are read
                        // on here, each as if it started anew: the last
                        // one to end ends the log.
                        bool ended = false;
                        while (at < first + run) {
                            const uint32_t srcID = loadU32(at);
                            const uint32_t value = loadU32(at + 4);
                            const unsigned char* const entryBytes = at;
                            at += ENTRY_SIZE;
                            if (srcID == TransactionEntry::SENTINEL) {
                                feedUpTo(entryBytes);
                                if (sentinelCrc(*crc, running, t == 0 && entries == 0) != value) {
                                    KLOG(PROJECT, 1) << "CRC in Transaction log is wrong!" << EndL;
                                    crcMismatch_ = true;
                                }
                                feedUpTo(at);
                                runningCrc_ = running;
                            } else if ((srcID == 0 && value == 0) ||
                                       entries >= Limits::MAX_ENTRIES_PER_TRANSACTION) {
                                feedUpTo(entryBytes);
                                // The entry that ended it is not fed.
                                fed = at;
                            } else {
                                record(srcID, value);
                                ++entries;
                                continue;
                            }
                            if (t + 1 >= tranCount_) {
                                ended = true;
                                break;
                            }
                            ++t;
                            entries = 0;
                        }
                        if (!ended) feedUpTo(at);
                        const size_t consumed = static_cast<size_t>(at - first);
                        cur += consumed;
                        bytes->position += consumed;
                        if (ended) break;
                        continue;
                    }
                }
                TransactionEntry entry;
                if (InPlaceBytes* bytes = store.inPlace()) {
                    // Bytes in memory are read where they lie.
                    if (bytes->remaining() < ENTRY_SIZE || !bytes->readable(bytes->position, ENTRY_SIZE))
                        throw DamagedFileError("The transaction log is truncated");
                    entry.srcID = loadU32(bytes->data + bytes->position);
                    entry.TransactionEntrySwitch = loadU32(bytes->data + bytes->position + 4);
                    bytes->position += ENTRY_SIZE;
                } else {
                    entry.Read(store);
                }
                cur += ENTRY_SIZE;
                if (entry.srcID == TransactionEntry::SENTINEL) {
                    if (sentinelCrc(*crc, running, t == 0 && entries == 0) != entry.TransactionEntrySwitch) {
                        KLOG(PROJECT, 1) << "CRC in Transaction log is wrong!" << EndL;
                        crcMismatch_ = true;
                    }
                    running = feed(*crc, running, entry);
                    runningCrc_ = running;
                    break;
                }
                if ((entry.srcID == 0 && entry.TransactionEntrySwitch == 0) ||
                    entries >= Limits::MAX_ENTRIES_PER_TRANSACTION)
                    break;
                running = feed(*crc, running, entry);
                record(entry.srcID, entry.TransactionEntrySwitch);
                ++entries;
            }
        }

    } catch (...) {
        mergeAside();
        throw;
    }
    mergeAside();

    // A full fragment may already link the next one; writing goes on there.
    if (!damaged_ && cur + ENTRY_SIZE > end) {
        FileChunkReference64x32 next(store);
        if (!is_bad(&next) && fragmentFits(next, fileLength) && visited.count(next.GetPosition()) == 0) {
            cur = next.GetPosition();
            end = cur + next.GetSize() - LINK_SIZE;
        }
    }
    writePosition_ = static_cast<uint32_t>(cur);
    entryAreaEnd_ = static_cast<uint32_t>(end);
}

void TransactionLog::StartTran() {
    if (opened_) throw std::runtime_error("Transaction already opened.");
    if (damaged_) throw DamagedFileError("The transaction log is damaged; the store cannot be written");
    generation_ = nextGeneration();
    pending_.clear();
    ++tranCount_;
    opened_ = true;
}

void TransactionLog::AbortTran() {
    if (!opened_) return;
    generation_ = nextGeneration();
    pending_.clear();
    --tranCount_;
    opened_ = false;
}

namespace {

// Moves to a new fragment at the end of the file when the entry area `end`
// has no room for another entry at the stream's position.
void advanceSegment(Stream& stream, uint32_t& end) {
    const long long position = stream.Position();
    if (static_cast<long long>(end) - position > 7) return;
    const uint64_t start = static_cast<uint64_t>(stream.Length());
    if (start + NEW_FRAGMENT_SIZE > Limits::MAX_LIST_POSITION)
        throw std::runtime_error("The transaction log cannot grow beyond 4 GiB");
    FileChunkReference64x32 next(start, NEW_FRAGMENT_SIZE);
    next.Write(stream);
    stream.Expand(start + NEW_FRAGMENT_SIZE - 1);
    stream.WriteByte(0);
    stream.Seek(static_cast<long long>(start), SeekOriginBegin);
    end = static_cast<uint32_t>(start + NEW_FRAGMENT_SIZE - LINK_SIZE);
}

}  // namespace

void TransactionLog::AdvanceSegmentIfNeeded(Stream& stream) {
    advanceSegment(stream, entryAreaEnd_);
}

void TransactionLog::EndTranAndWrite(StreamOS& store) {
    if (!opened_) throw std::runtime_error("No opened transactions to close.");
    try {
        const ICrcAlgorithm* crc = store.crc();
        if (!crc) throw DamagedFileError("The store has no checksum for its transaction log");
        if (entryAreaEnd_ == 0) throw DamagedFileError("The store has no transaction log");

        // Everything is staged and takes effect only once the header, written
        // last, has been written: until then readers see the file as it was.
        // The log's first transaction starts the running value afresh (the
        // log may have been read before the store knew its checksum).
        const bool first = tranCount_ == 1;
        uint32_t running = first ? crc->InitialCrc() : runningCrc_;
        const bool nothingFed = first && pending_.empty();
        uint32_t end = entryAreaEnd_;
        store.Seek(writePosition_, SeekOriginBegin);
        advanceSegment(store, end);
        for (const auto& [listID, count] : pending_) {
            const TransactionEntry entry(listID, count);
            entry.Write(store);
            running = feed(*crc, running, entry);
            advanceSegment(store, end);
        }
        const TransactionEntry sentinel(TransactionEntry::SENTINEL, sentinelCrc(*crc, running, nothingFed));
        sentinel.Write(store);
        running = feed(*crc, running, sentinel);
        advanceSegment(store, end);
        const long long newWritePosition = store.Position();

        Header& header = *store.header();
        const Header saved = header;
        try {
            header.Write(store, tranCount_, static_cast<uint64_t>(store.Length()), true);
        } catch (...) {
            header = saved;
            throw;
        }

        generation_ = nextGeneration();
        for (const auto& [listID, count] : pending_) commit(listID, count);
        pending_.clear();
        runningCrc_ = running;
        writePosition_ = static_cast<uint32_t>(newWritePosition);
        entryAreaEnd_ = end;
        opened_ = false;
    } catch (...) {
        AbortTran();
        throw;
    }
}

uint32_t TransactionLog::FileNodesCount(uint32_t listID) const {
    if (auto it = pending_.find(listID); it != pending_.end()) return it->second;
    const auto it = std::lower_bound(committed_.begin(), committed_.end(), listID,
                                     [](const Count& entry, uint32_t id) { return entry.first < id; });
    if (it != committed_.end() && it->first == listID) return it->second;
    return 0;
}

void TransactionLog::commit(uint32_t listID, uint32_t count) {
    const auto it = std::lower_bound(committed_.begin(), committed_.end(), listID,
                                     [](const Count& entry, uint32_t id) { return entry.first < id; });
    if (it != committed_.end() && it->first == listID)
        it->second = count;
    else
        committed_.insert(it, Count(listID, count));
}

std::map<uint32_t, uint32_t> TransactionLog::GetFNLists() const {
    return std::map<uint32_t, uint32_t>(committed_.begin(), committed_.end());
}

void TransactionLog::IncrementFnCount(uint32_t listID) {
    generation_ = nextGeneration();
    pending_[listID] = FileNodesCount(listID) + 1;
}

void TransactionLog::UpdateFnList(uint32_t listID, uint32_t count) {
    generation_ = nextGeneration();
    commit(listID, count);
}

uint32_t TransactionLog::GetNextListId() {
    uint32_t largest = 0;
    if (!committed_.empty()) largest = committed_.back().first;
    if (!pending_.empty()) largest = std::max(largest, pending_.rbegin()->first);
    if (largest == 0xFFFFFFFFu) throw std::runtime_error("No file node list identifier is left");
    const uint32_t id = std::max<uint32_t>(largest + 1, 0x10);
    generation_ = nextGeneration();
    pending_[id] = 0;
    return id;
}

TransactionLogger::TransactionLogger(StreamOS& store) : store_(store), uncaught_(std::uncaught_exceptions()) {
    TransactionLog& log = *store_.tLog();
    if (!log.TranOpened()) {
        log.StartTran();
        owner_ = true;
    }
}

TransactionLogger::~TransactionLogger() noexcept(false) {
    if (!owner_) return;
    TransactionLog& log = *store_.tLog();
    if (!log.TranOpened()) return;
    if (std::uncaught_exceptions() > uncaught_) {
        // The change did not complete: nothing of it is committed.
        KLOG(PROJECT, 2) << "Transaction dropped: the change did not complete" << EndL;
        log.AbortTran();
        return;
    }
    log.EndTranAndWrite(store_);
}

}  // namespace Korvanth::MSONESTORE
