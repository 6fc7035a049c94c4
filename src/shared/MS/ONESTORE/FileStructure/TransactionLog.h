#pragma once
// The transaction log of a revision store, which decides how much of each
// file node list is real. A list does not know its own length: a writer
// appends nodes first and then commits them by logging, for every list it
// touched, how many nodes the list now has, ending the transaction with a
// checksummed sentinel. A reader believes only the counts of transactions
// that were committed, so the nodes of a write that broke off halfway are
// never read.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class StreamOS;

// One 8-byte entry: a FileNodeListID (0x10 or more) and the list's node
// count, or srcID 1 (the sentinel) and the running CRC.
class TransactionEntry {
public:
    static constexpr uint32_t SENTINEL = 1;

    TransactionEntry() = default;
    TransactionEntry(uint32_t srcID, uint32_t transactionEntrySwitch)
        : srcID(srcID), TransactionEntrySwitch(transactionEntrySwitch) {}
    explicit TransactionEntry(Stream& stream);

    void Read(Stream& stream);
    void Write(Stream& stream) const;
    // The entry's 8 bytes as they are stored: the input of the running CRC.
    std::vector<uint8_t> extractData() const;

    uint32_t srcID = 0;
    uint32_t TransactionEntrySwitch = 0;
};

class TransactionLog {
public:
    TransactionLog() = default;

    // Reads the committed transactions named by the header. A wrong CRC is
    // logged and reading goes on; a log whose fragments end before the last
    // transaction is logged as damaged, keeps what was read and refuses
    // writing.
    void Read(StreamOS& store);

    // Throws "Transaction already opened." when a transaction is open.
    void StartTran();
    // Writes the open transaction's entries and sentinel, then the header.
    // Throws "No opened transactions to close." when none is open. When
    // writing fails the transaction is dropped and the log stays as it was
    // last committed.
    void EndTranAndWrite(StreamOS& store);
    // Drops the open transaction without writing anything: nodes appended
    // under it stay unaccounted for, so readers never see them.
    void AbortTran();

    bool TranOpened() const { return opened_; }
    uint32_t TranCount() const { return tranCount_; }

    // The list's count in the open transaction, else its committed count,
    // else 0.
    uint32_t FileNodesCount(uint32_t listID) const;
    void IncrementFnCount(uint32_t listID);
    void UpdateFnList(uint32_t listID, uint32_t count);
    // A new FileNodeListID: one more than any known, at least 0x10.
    uint32_t GetNextListId();
    std::map<uint32_t, uint32_t> GetFNLists() const;
    // Changes whenever a count FileNodesCount gives may have changed, so
    // that a reader may keep a count until then.
    uint64_t Generation() const { return generation_; }

    // Moves to a new 1024-byte fragment at the end of the file when the
    // current one has no room for another entry.
    void AdvanceSegmentIfNeeded(Stream& stream);

    // True when a sentinel's CRC did not match the entries before it.
    bool crcMismatch() const { return crcMismatch_; }
    // True when the log ended before the header's transaction count.
    bool damaged() const { return damaged_; }

private:
    // The committed count of each list, sorted by list: a log holds an
    // entry for every list every transaction touched, and reading them into
    // one flat vector allocates nothing per entry.
    using Count = std::pair<uint32_t, uint32_t>;
    void commit(uint32_t listID, uint32_t count);
    std::vector<Count> committed_;
    std::map<uint32_t, uint32_t> pending_;
    uint32_t writePosition_ = 0;
    uint32_t entryAreaEnd_ = 0;
    uint32_t runningCrc_ = 0;
    uint32_t tranCount_ = 0;
    bool opened_ = false;
    bool crcMismatch_ = false;
    bool damaged_ = false;
    uint64_t generation_ = 0;
};

// The scope of one change of a store. The outermost logger opens the
// transaction and commits it when its scope ends normally; when the scope is
// left by an exception the transaction is dropped, so the file reads as it
// was last committed. Inner loggers only join.
class TransactionLogger {
public:
    explicit TransactionLogger(StreamOS& store);
    // Commits (outermost logger, normal exit). A failing commit is reported
    // by throwing from here; it is never attempted while an exception
    // unwinds.
    ~TransactionLogger() noexcept(false);

    TransactionLogger(const TransactionLogger&) = delete;
    TransactionLogger& operator=(const TransactionLogger&) = delete;

private:
    StreamOS& store_;
    bool owner_ = false;
    int uncaught_ = 0;
};

}  // namespace Korvanth::MSONESTORE
