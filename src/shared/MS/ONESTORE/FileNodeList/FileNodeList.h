#pragma once
// A forward cursor over one file node list ([MS-ONESTORE] FileNodeList):
// reads its nodes across fragments, as many as the transaction log counts
// for it, and appends nodes, growing the list by new fragments.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeListFragment.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeListMark.h"

namespace Korvanth::MSONESTORE {

class FileNode;
class GlobalIdentificationTable;
class StreamOS;
class TransactionLog;

// One node met by `ReadNextRef`: the node (null at the end of the list), the
// position of its 4-byte header and its Size.
struct FileNodeRef {
    std::shared_ptr<FileNode> node;
    uint64_t position = 0;
    uint64_t size = 0;
};

class FileNodeList {
public:
    using Ptr = std::shared_ptr<FileNodeList>;

    using Mark = FileNodeListMark;

    // How much of a node `ReadNext`/`ReadNextRef` read.
    enum Mode : int {
        ModeHeader = 1,  // the header; the body is skipped
        ModeRef = 2,     // the header and the chunk reference
        ModeFull = 3,    // the whole node
    };

    static constexpr uint32_t DEFAULT_FRAGMENT_SIZE = 1024;
    // Fragments grow with their list, up to this size.
    static constexpr uint32_t MAX_GROWN_FRAGMENT_SIZE = 64 * 1024;

    // The size of the fragment a list starts for a node of `n` bytes that
    // does not fit its current one: at least DEFAULT_FRAGMENT_SIZE and room
    // for the node; more for a list that is long already (`listBytes`, its
    // fragments so far) or that is being written at length (`written`, the
    // bytes this cursor has appended), so that a long list, and a long
    // history written at once, lie in few fragments for every later reader.
    static uint64_t NextFragmentSize(uint64_t n, uint64_t listBytes, uint64_t written);

    // With `create`: a new list with a new identifier from the transaction
    // log, its first fragment written into `chunk`. Without: the existing
    // list whose first fragment is `chunk` (header and footer checked
    // strictly unless `lenient`). Lists are normally opened through
    // `StreamOS::fileNodeList`.
    FileNodeList(std::shared_ptr<FileNodeChunkReference> chunk, StreamOS& stream, bool create, bool lenient);
    // The list read on from `mark`, taken from a list of the same store
    // whose bytes have not changed since (its fragment is read again and
    // checked strictly).
    FileNodeList(StreamOS& stream, const Mark& mark);
    virtual ~FileNodeList();
    FileNodeList(const FileNodeList&) = delete;
    FileNodeList& operator=(const FileNodeList&) = delete;

    uint32_t listID() const { return listID_; }
    StreamOS& stream() const { return stream_; }
    // Nodes read or written through this object.
    uint32_t count() const { return count_; }

    // The table attached to every node read (null until the owner sets it).
    void SetGIT(std::shared_ptr<GlobalIdentificationTable> git);
    const std::shared_ptr<GlobalIdentificationTable>& GetGIT() const { return git_; }

    // The next node, null at the end of the list. Terminators and zero nodes
    // are never returned; nodes of unknown type come back as GenericFileNode.
    std::shared_ptr<FileNode> ReadNext(int mode = ModeFull, bool lenient = false);
    FileNodeRef ReadNextRef(int mode, bool lenient);
    void SkipNext();
    // Moves past the next node reading its header only, as ReadNextRef in
    // ModeHeader does, without making a node: its type (known or not) in
    // `id`. False at the end of the list.
    bool SkipNextHeader(uint32_t& id);
    // Moves past nodes as SkipNextHeader does, one after another, up to and
    // including the first of type `endId` (or to the end of the list). True
    // when one of the nodes passed has type `watchA` or `watchB`. Nodes that
    // lie in memory within one fragment are passed in one tight loop.
    bool SkipThrough(uint32_t endId, uint32_t watchA, uint32_t watchB);
    // The next node where it lies, as PeekNext gives it (`header` 0 when
    // there is none to give).
    struct Peeked {
        uint32_t header = 0;
        uint64_t position = 0;
        const unsigned char* body = nullptr;
        size_t available = 0;
    };
    // SkipThrough; then, when the node after the last one passed lies in
    // memory already checked, in the same fragment, that node into `next`
    // as PeekNext would give it (else `next.header` is 0 and PeekNext is
    // asked as usual). A list that reads run after run this way looks at
    // each node's header once.
    bool SkipThrough(uint32_t endId, uint32_t watchA, uint32_t watchB, Peeked& next);
    // A node PassInPlace offers: where it lies, as PeekNext gives it, and
    // the list's count and read position once it is passed.
    struct Offered {
        uint32_t header = 0;
        uint64_t position = 0;
        const unsigned char* body = nullptr;
        size_t available = 0;
        uint32_t countAfter = 0;
        uint32_t readPositionAfter = 0;
        // The fragment it lies in (CurrentChunk, the same for every node of
        // one pass).
        const FileNodeChunkReference* fragment = nullptr;
    };
    // What a taker does with a node offered: leaves it (the list stops
    // there), takes it, or takes it as the first of a run that ends with the
    // next node of the run's end type.
    enum class Taken { No, Node, Run };
    class Taker {
    public:
        virtual Taken Take(const Offered& node) = 0;
        // A run passed whole; `met` when it held a node of a watched type.
        virtual void RunPassed(bool met) = 0;

    protected:
        ~Taker() = default;
    };
    // Offers the nodes that lie in memory in the current fragment, one after
    // another, each checked as SkipThrough checks the nodes it passes and
    // with its whole body readable, and moves past each one the taker takes;
    // the nodes of a run it passes itself, as SkipThrough(endId, watchA,
    // watchB) would. Stops at the first node it does not take, or where a
    // node is not such a node (a fragment's end, the list's last node):
    // reading on as usual goes on from there. True when it stopped within a
    // run, `met` then telling what SkipThrough would have of its nodes so far.
    bool PassInPlace(Taker& taker, uint32_t endId, uint32_t watchA, uint32_t watchB, bool& met);
    // The chunk of the fragment being read (null when there is none).
    const FileNodeChunkReference* CurrentChunk() const;
    // The next node where it lies, when the store's bytes are in memory and
    // it is a plain node (not zero bytes, its Size at least a header and
    // within its fragment): its header, position and body (`available`
    // bytes from there to the end of the store). The list moves past
    // fragment ends and terminators on the way, as ReadNextRef would, but
    // not past the node. 0 otherwise: ReadNextRef then reads it.
    uint32_t PeekNext(uint64_t& position, const unsigned char*& body, size_t& available);
    // Moves past the node PeekNext gave, as ReadNextRef does after reading it.
    void SkipPeeked(uint32_t header);
    Mark GetMark() const;

    // Rereads the fragment now in memory and starts reading again at its
    // first node; forgets the count and the write position.
    void Reset();
    // Skips every remaining node.
    void MoveToEnd();

    // Appends a node (inside an open transaction for it to count).
    virtual void WriteNext(FileNode* node);
    void WriteNext(std::vector<uint8_t>* bytes);
    void WriteNext(std::vector<uint8_t>* bytes, bool isChunkTerminator);

    // Starts a fragment of this list in `chunk`.
    void CreateNewFragment(std::shared_ptr<FileNodeChunkReference> chunk);

    // A new node of the class that reads the ID, its known-type
    // flag set; a GenericFileNode for any other ID.
    static std::shared_ptr<FileNode> InstantiateFileNode(uint32_t FileNodeID);

private:
    std::shared_ptr<FileNode> DoReadFileNode(int mode, uint64_t& size);
    void FindNextFnPosition(uint32_t fileNodeId, uint64_t size, bool lenient);
    // The 4-byte header of the node at `position`; the stream is left after it.
    uint32_t ReadHeaderAt(uint64_t position);
    // The transaction log's count of this list's nodes, kept while the log
    // does not change.
    uint32_t ExpectedCount();
    void Register();
    void Unregister();
    void AdvanceFragmentIfNeeded(uint64_t n);
    void ReadFragment(std::shared_ptr<FileNodeChunkReference> chunk, bool lenient);

    StreamOS& stream_;
    // The fragment being read or written: one of `fragments_`, or null
    // before the first.
    FileNodeListFragment* fragment_ = nullptr;
    uint32_t listID_ = 0;
    uint32_t count_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t writePosition_ = 0;
    // Bytes of the fragments read or made through this object, and of the
    // nodes it appended: what sizes the next fragment it makes.
    uint64_t listBytes_ = 0;
    uint64_t writtenBytes_ = 0;
    std::shared_ptr<GlobalIdentificationTable> git_;
    // Fragments met so far, by position: a chain that comes back to one of
    // them is a loop. Fragments mostly follow one another through the file:
    // the first is kept apart, those beyond the last in order in a vector,
    // the others in a set.
    bool Visit(uint64_t position);
    bool visitedFirst_ = false;
    uint64_t firstVisited_ = 0;
    std::vector<uint64_t> visitedInOrder_;
    std::set<uint64_t> visitedOutOfOrder_;
    // The current fragment and the one before it; the next fragment is read
    // or made into the one not current.
    FileNodeListFragment fragments_[2];
    FileNodeListFragment& spareFragment() {
        return fragment_ == &fragments_[0] ? fragments_[1] : fragments_[0];
    }
    const TransactionLog* countLog_ = nullptr;
    uint64_t countGeneration_ = 0;
    uint32_t expectedCount_ = 0;
    // This list's place in its stream's count of open lists.
    std::shared_ptr<std::atomic<unsigned>> openLists_;
};

// Reads every remaining node (mode 3, strict) and hands it to `fn`, until the
// end or until `fn` sets `stop`.
void walk(FileNodeList& list, std::function<void(FileNode*)> fn);
void walk(FileNodeList& list, std::function<void(FileNode*, bool& stop)> fn);

}  // namespace Korvanth::MSONESTORE
