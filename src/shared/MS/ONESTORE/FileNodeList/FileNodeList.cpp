#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

uint32_t listPosition(uint64_t position) {
    // Read and write positions of lists are 32-bit values in the format.
    if (position > Limits::MAX_LIST_POSITION) throw std::runtime_error("File node list lies beyond 4 GiB");
    return static_cast<uint32_t>(position);
}

// What passing a run makes of each node type: a fragment's end stops it,
// its end type ends it, the two watched types are noted. Kept per thread for
// the types last asked for, as a pass asks for the same ones run after run.
constexpr uint8_t kRunWatched = 1;
constexpr uint8_t kRunEnd = 2;
constexpr uint8_t kRunStop = 4;

const uint8_t* runKinds(uint32_t endId, uint32_t watchA, uint32_t watchB) {
    struct Kinds {
        bool made = false;
        uint32_t endId = 0, watchA = 0, watchB = 0;
        uint8_t byType[0x400] = {};
    };
    thread_local Kinds kinds;
    if (!kinds.made || kinds.endId != endId || kinds.watchA != watchA || kinds.watchB != watchB) {
        std::fill(std::begin(kinds.byType), std::end(kinds.byType), uint8_t(0));
        // Types beyond ten bits never match a node's type.
        for (const uint32_t watched : {watchA, watchB})
            if (watched < 0x400) kinds.byType[watched] |= kRunWatched;
        if (endId < 0x400) kinds.byType[endId] |= kRunEnd;
        kinds.byType[FileNodeIDs::ChunkTerminatorFND] = kRunStop;
        kinds.made = true;
        kinds.endId = endId;
        kinds.watchA = watchA;
        kinds.watchB = watchB;
    }
    return kinds.byType;
}

}  // namespace

void FileNodeList::Register() {
    openLists_ = stream_.openList();
}

void FileNodeList::Unregister() {
    if (openLists_) openLists_->fetch_sub(1, std::memory_order_relaxed);
    openLists_.reset();
}

FileNodeList::FileNodeList(StreamOS& stream, const Mark& mark) : stream_(stream) {
    Register();
    try {
        if (!mark.fragment) throw std::runtime_error("File node list has no chunk");
        ReadFragment(mark.fragment, false);
        listID_ = mark.listID;
        count_ = mark.count;
        readPosition_ = mark.readPosition;
    } catch (...) {
        Unregister();
        throw;
    }
}

FileNodeList::Mark FileNodeList::GetMark() const {
    return Mark{fragment_ ? fragment_->chunk() : nullptr, listID_, count_, readPosition_};
}

FileNodeList::FileNodeList(std::shared_ptr<FileNodeChunkReference> chunk, StreamOS& stream, bool create,
                           bool lenient)
    : stream_(stream) {
    Register();
    try {
        if (!chunk) throw std::runtime_error("File node list has no chunk");
        if (create) {
            listID_ = stream_.tLog()->GetNextListId();
            CreateNewFragment(std::move(chunk));
            // A list made here is read only after it is opened again.
            readPosition_ = 0;
        } else {
            ReadFragment(std::move(chunk), lenient);
            listID_ = fragment_->header().GetFileNodeListID();
            readPosition_ = listPosition(fragment_->firstNodePosition());
        }
    } catch (...) {
        Unregister();
        throw;
    }
}

FileNodeList::~FileNodeList() {
    Unregister();
}

void FileNodeList::SetGIT(std::shared_ptr<GlobalIdentificationTable> git) {
    git_ = std::move(git);
}

bool FileNodeList::Visit(uint64_t position) {
    // Most lists have one fragment: its position is kept without allocating.
    if (!visitedFirst_) {
        visitedFirst_ = true;
        firstVisited_ = position;
        return true;
    }
    if (position > (visitedInOrder_.empty() ? firstVisited_ : visitedInOrder_.back())) {
        visitedInOrder_.push_back(position);
        return true;
    }
    if (position == firstVisited_ ||
        std::binary_search(visitedInOrder_.begin(), visitedInOrder_.end(), position))
        return false;
    return visitedOutOfOrder_.insert(position).second;
}

void FileNodeList::ReadFragment(std::shared_ptr<FileNodeChunkReference> chunk, bool lenient) {
    // A chain that comes back to a fragment already read would never end.
    if (!Visit(chunk->GetPosition())) throw std::runtime_error("File node list fragments form a loop");
    FileNodeListFragment& fragment = spareFragment();
    fragment.SetChunk(std::move(chunk));
    fragment.Read(stream_, lenient);
    listPosition(fragment.nextFragmentPosition());
    listBytes_ += fragment.chunk()->GetSize();
    fragment_ = &fragment;
}

std::shared_ptr<FileNode> FileNodeList::ReadNext(int mode, bool lenient) {
    return ReadNextRef(mode, lenient).node;
}

void FileNodeList::SkipNext() {
    ReadNextRef(ModeHeader, false);
}

FileNodeRef FileNodeList::ReadNextRef(int mode, bool lenient) {
    // Every turn either moves past a node of at least 4 bytes, moves to a
    // fragment not read before, or ends the list, so this loop ends.
    while (readPosition_ != 0) {
        const uint64_t position = readPosition_;
        uint64_t size = 0;
        std::shared_ptr<FileNode> node = DoReadFileNode(mode, size);
        if (!node) continue;  // the fragment had no room for a node
        const bool terminator = node->GetFileNodeId() == FileNodeIDs::ChunkTerminatorFND;
        if (!terminator) ++count_;
        if (node->IsFNZero()) {
            // Zero bytes in place of a node: padding after the list's last
            // node. The list ends here (a zero node does not advance, so
            // reading on would only count it again).
            count_ = std::max(count_, ExpectedCount());
            readPosition_ = 0;
            stream_.Seek(static_cast<long long>(position), SeekOriginBegin);
            break;
        }
        FindNextFnPosition(node->GetFileNodeId(), size, lenient);
        if (terminator) {
            lenient = false;
            continue;
        }
        return FileNodeRef{std::move(node), position, size};
    }
    return FileNodeRef{};
}

std::shared_ptr<FileNode> FileNodeList::DoReadFileNode(int mode, uint64_t& size) {
    const uint64_t position = readPosition_;
    const uint64_t limit = fragment_->nextFragmentPosition();
    if (position > limit || limit - position < FileNode::HEADER_SIZE) {
        // No room for even a header: what is left of the fragment is padding.
        FindNextFnPosition(FileNodeIDs::ChunkTerminatorFND, 0, false);
        return nullptr;
    }
    const uint32_t header = ReadHeaderAt(position);
    std::shared_ptr<FileNode> node = InstantiateFileNode(FileNode::HeaderId(header));
    node->SetHeaderValue(header);
    node->SetGIT(git_);
    size = node->GetSize();
    if (node->IsFNZero()) return node;
    if (size < FileNode::HEADER_SIZE) throw std::runtime_error("File node is smaller than its header");
    if (size > limit - position) throw std::runtime_error("File node runs past its fragment");
    const uint64_t end = position + size;
    node->SetReadLimit(end);
    const bool refFits = !file_node_wants_ref(*node) ||
                         FileNodeChunkReference::EncodedSize(node->GetStpFormat(), node->GetCbFormat()) <=
                             size - FileNode::HEADER_SIZE;
    // A node of a known type must hold its reference; an unknown one is
    // only kept, so its reference is read when it fits.
    if (!refFits && node->GetKnownFileNodeType() && (mode == ModeRef || mode == ModeFull))
        throw std::runtime_error("File node is too small for its chunk reference");
    switch (mode) {
        case ModeHeader:
            stream_.Seek(static_cast<long long>(end), SeekOriginBegin);
            break;
        case ModeRef:
            if (refFits) node->ReadFnRef(stream_);
            stream_.Seek(static_cast<long long>(end), SeekOriginBegin);
            break;
        case ModeFull: {
            node->ReadFn(stream_);
            const long long after = stream_.Position();
            if (after >= 0 && static_cast<uint64_t>(after) > end)
                KLOG("re_vivuzodo_zid", 1)
                    << "File node body runs past its size at " << position << Korvanth::EndL;
            break;
        }
        default:
            break;
    }
    return node;
}

uint32_t FileNodeList::ReadHeaderAt(uint64_t position) {
    // Bytes in memory are read where they lie: the header is read for every
    // node, most of them passed over.
    if (InPlaceBytes* bytes = stream_.inPlace(); bytes && bytes->holds(position, FileNode::HEADER_SIZE)) {
        bytes->position = static_cast<size_t>(position + FileNode::HEADER_SIZE);
        return loadU32(bytes->data + position);
    }
    stream_.Seek(static_cast<long long>(position), SeekOriginBegin);
    return StreamBytes::readU32(stream_);
}

uint32_t FileNodeList::ExpectedCount() {
    const TransactionLog* log = stream_.tLog();
    if (log != countLog_ || log->Generation() != countGeneration_) {
        expectedCount_ = log->FileNodesCount(listID_);
        countLog_ = log;
        countGeneration_ = log->Generation();
    }
    return expectedCount_;
}

uint32_t FileNodeList::PeekNext(uint64_t& position, const unsigned char*& body, size_t& available) {
    InPlaceBytes* bytes = stream_.inPlace();
    if (!bytes) return 0;
    // A fragment's end and its terminator are passed as ReadNextRef passes
    // them; anything else it alone reads.
    while (readPosition_ != 0) {
        position = readPosition_;
        const uint64_t limit = fragment_->nextFragmentPosition();
        if (position > limit || limit - position < FileNode::HEADER_SIZE) {
            FindNextFnPosition(FileNodeIDs::ChunkTerminatorFND, 0, false);
            continue;
        }
        if (position > bytes->size || bytes->size - position < FileNode::HEADER_SIZE ||
            !bytes->readable(position, FileNode::HEADER_SIZE))
            return 0;
        const uint32_t header = loadU32(bytes->data + position);
        const uint64_t size = FileNode::HeaderSize(header);
        if ((header & 0x7FFFFFFF) == 0 || size < FileNode::HEADER_SIZE || size > limit - position) return 0;
        if (FileNode::HeaderId(header) == FileNodeIDs::ChunkTerminatorFND) {
            FindNextFnPosition(FileNodeIDs::ChunkTerminatorFND, size, false);
            continue;
        }
        body = bytes->data + position + FileNode::HEADER_SIZE;
        available = bytes->size - static_cast<size_t>(position) - FileNode::HEADER_SIZE;
        // Bytes fetched as they are read are held to the node's own.
        if (bytes->fetcher) {
            if (!bytes->readable(static_cast<size_t>(position), static_cast<size_t>(size))) return 0;
            available = static_cast<size_t>(size) - FileNode::HEADER_SIZE;
        }
        return header;
    }
    return 0;
}

void FileNodeList::SkipPeeked(uint32_t header) {
    ++count_;
    FindNextFnPosition(FileNode::HeaderId(header), FileNode::HeaderSize(header), false);
}

bool FileNodeList::SkipNextHeader(uint32_t& id) {
    // The same walk as ReadNextRef in ModeHeader, on the header's bits alone.
    // A node of a fragment in memory that the list goes on after, the common
    // case, is passed over here at once.
    if (InPlaceBytes* bytes = stream_.inPlace(); bytes && readPosition_ != 0) {
        const uint64_t position = readPosition_;
        const uint64_t limit = fragment_->nextFragmentPosition();
        if (position <= limit && limit - position >= FileNode::HEADER_SIZE && position <= bytes->size &&
            bytes->size - position >= FileNode::HEADER_SIZE &&
            bytes->readable(position, FileNode::HEADER_SIZE)) {
            const uint32_t header = loadU32(bytes->data + position);
            const uint32_t type = FileNode::HeaderId(header);
            const uint64_t size = FileNode::HeaderSize(header);
            if ((header & 0x7FFFFFFF) != 0 && type != FileNodeIDs::ChunkTerminatorFND &&
                size >= FileNode::HEADER_SIZE && size <= limit - position) {
                const uint64_t nodeEnd = position + size;
                if (limit - nodeEnd >= FileNode::HEADER_SIZE && count_ + 1 < ExpectedCount()) {
                    ++count_;
                    readPosition_ = listPosition(nodeEnd);
                    id = type;
                    return true;
                }
            }
        }
    }
    while (readPosition_ != 0) {
        const uint64_t position = readPosition_;
        const uint64_t limit = fragment_->nextFragmentPosition();
        if (position > limit || limit - position < FileNode::HEADER_SIZE) {
            FindNextFnPosition(FileNodeIDs::ChunkTerminatorFND, 0, false);
            continue;
        }
        const uint32_t header = ReadHeaderAt(position);
        const uint32_t type = FileNode::HeaderId(header);
        const uint64_t size = FileNode::HeaderSize(header);
        const bool terminator = type == FileNodeIDs::ChunkTerminatorFND;
        if (!terminator) ++count_;
        if ((header & 0x7FFFFFFF) == 0) {
            count_ = std::max(count_, ExpectedCount());
            readPosition_ = 0;
            stream_.Seek(static_cast<long long>(position), SeekOriginBegin);
            break;
        }
        if (size < FileNode::HEADER_SIZE) throw std::runtime_error("File node is smaller than its header");
        if (size > limit - position) throw std::runtime_error("File node runs past its fragment");
        FindNextFnPosition(type, size, false);
        if (terminator) continue;
        id = type;
        return true;
    }
    return false;
}

bool FileNodeList::SkipThrough(uint32_t endId, uint32_t watchA, uint32_t watchB) {
    Peeked ignored;
    return SkipThrough(endId, watchA, watchB, ignored);
}

bool FileNodeList::SkipThrough(uint32_t endId, uint32_t watchA, uint32_t watchB, Peeked& next) {
    next.header = 0;
    bool met = false;
    for (;;) {
        // The nodes SkipNextHeader would pass at once, checked the same way,
        // without leaving this loop for each: the fragment's bounds and the
        // list's count stay the same while no fragment ends.
        if (InPlaceBytes* bytes = stream_.inPlace(); bytes && readPosition_ != 0) {
            const uint64_t limit = fragment_->nextFragmentPosition();
            const uint32_t expected = ExpectedCount();
            // Headers wholly within both the fragment's node area and the
            // bytes; nodes that leave room for another header before the
            // fragment ends; as many as the count still allows.
            uint64_t headersEnd = std::min<uint64_t>(limit, bytes->size);
            // Bytes fetched as they are read must be there first; where they
            // cannot be, the nodes are read one by one, which reports it.
            if (readPosition_ < headersEnd && !bytes->readable(readPosition_, headersEnd - readPosition_))
                headersEnd = readPosition_;
            const uint64_t room = limit - FileNode::HEADER_SIZE;
            uint32_t left = expected > count_ + 1 ? expected - count_ - 1 : 0;
            uint64_t position = readPosition_;
            bool ended = false;
            while (left > 0 && position + FileNode::HEADER_SIZE <= headersEnd) {
                const uint32_t header = loadU32(bytes->data + position);
                const uint32_t type = FileNode::HeaderId(header);
                const uint64_t nodeEnd = position + FileNode::HeaderSize(header);
                if ((header & 0x7FFFFFFF) == 0 || type == FileNodeIDs::ChunkTerminatorFND ||
                    nodeEnd < position + FileNode::HEADER_SIZE || nodeEnd > room)
                    break;
                --left;
                ++count_;
                position = nodeEnd;
                if (type == watchA || type == watchB) met = true;
                if (type == endId) {
                    ended = true;
                    break;
                }
            }
            readPosition_ = listPosition(position);
            if (ended) {
                // The loop left room for a header after the node it ended
                // on, and at least one more node in the list's count: what
                // PeekNext checks besides is checked here.
                if (position + FileNode::HEADER_SIZE <= headersEnd) {
                    const uint32_t header = loadU32(bytes->data + position);
                    const uint64_t size = FileNode::HeaderSize(header);
                    if ((header & 0x7FFFFFFF) != 0 &&
                        FileNode::HeaderId(header) != FileNodeIDs::ChunkTerminatorFND &&
                        size >= FileNode::HEADER_SIZE && size <= limit - position &&
                        position + size <= headersEnd) {
                        next.header = header;
                        next.position = position;
                        next.body = bytes->data + position + FileNode::HEADER_SIZE;
                        next.available = bytes->fetcher ? static_cast<size_t>(size) - FileNode::HEADER_SIZE
                                                        : bytes->size - static_cast<size_t>(position) -
                                                              FileNode::HEADER_SIZE;
                    }
                }
                return met;
            }
        }
        uint32_t id = 0;
        if (!SkipNextHeader(id)) return met;
        if (id == watchA || id == watchB) met = true;
        if (id == endId) return met;
    }
}

bool FileNodeList::PassInPlace(Taker& taker, uint32_t endId, uint32_t watchA, uint32_t watchB, bool& met) {
    met = false;
    InPlaceBytes* bytes = stream_.inPlace();
    if (!bytes || readPosition_ == 0) return false;
    // The bounds SkipThrough keeps to, and bodies within the bytes checked.
    const uint64_t limit = fragment_->nextFragmentPosition();
    const uint32_t expected = ExpectedCount();
    const uint64_t checkedEnd = std::min<uint64_t>(limit, bytes->size);
    if (readPosition_ >= checkedEnd || !bytes->readable(readPosition_, checkedEnd - readPosition_))
        return false;
    if (expected == 0 || checkedEnd < FileNode::HEADER_SIZE) return false;
    // Every position passed lies before the fragment's end: checked once
    // here, each fits the list's 32-bit read position.
    listPosition(limit);
    // A node ends within `room`, leaving space for another header; a header
    // starts at most at `lastHeader`; the list's last node is left to the
    // usual reading. A header of zeros has size 0: the size check stops it.
    const uint64_t room = limit - FileNode::HEADER_SIZE;
    const uint64_t lastHeader = checkedEnd - FileNode::HEADER_SIZE;
    const uint32_t lastCount = expected - 1;
    const unsigned char* data = bytes->data;
    const bool heldToNode = bytes->fetcher != nullptr;
    const size_t storeSize = bytes->size;
    uint64_t position = readPosition_;
    uint32_t count = count_;
    Offered node;
    node.fragment = fragment_->chunk().get();
    const uint8_t* kinds = nullptr;
    while (count < lastCount && position <= lastHeader) {
        const uint32_t header = loadU32(data + position);
        const uint64_t size = FileNode::HeaderSize(header);
        const uint64_t nodeEnd = position + size;
        if (size < FileNode::HEADER_SIZE || FileNode::HeaderId(header) == FileNodeIDs::ChunkTerminatorFND ||
            nodeEnd > room || nodeEnd > checkedEnd)
            break;
        node.header = header;
        node.position = position;
        node.body = data + position + FileNode::HEADER_SIZE;
        node.available = heldToNode ? static_cast<size_t>(size) - FileNode::HEADER_SIZE
                                    : storeSize - static_cast<size_t>(position) - FileNode::HEADER_SIZE;
        node.countAfter = count + 1;
        node.readPositionAfter = static_cast<uint32_t>(nodeEnd);
        // The list stands where it would reading node by node, should the
        // taker throw.
        count_ = count;
        readPosition_ = static_cast<uint32_t>(position);
        const Taken taken = taker.Take(node);
        if (taken == Taken::No) break;
        count = node.countAfter;
        position = nodeEnd;
        if (taken != Taken::Run) continue;
        // The run's nodes, in a loop of their own: as many as the count
        // still allows, each header within the bytes checked. Most are of
        // no type the pass looks for: one look in `kinds` tells.
        if (!kinds) kinds = runKinds(endId, watchA, watchB);
        bool ended = false;
        bool metInRun = false;
        uint32_t left = lastCount - count;
        while (left != 0 && position <= lastHeader) {
            const uint32_t runHeader = loadU32(data + position);
            const uint64_t runSize = FileNode::HeaderSize(runHeader);
            const uint64_t runEnd = position + runSize;
            if (runSize < FileNode::HEADER_SIZE || runEnd > room) break;
            if (const uint8_t kind = kinds[FileNode::HeaderId(runHeader)]; kind != 0) {
                if (kind & kRunStop) break;
                --left;
                position = runEnd;
                metInRun |= (kind & kRunWatched) != 0;
                if (kind & kRunEnd) {
                    ended = true;
                    break;
                }
                continue;
            }
            --left;
            position = runEnd;
        }
        count = lastCount - left;
        if (!ended) {
            count_ = count;
            readPosition_ = static_cast<uint32_t>(position);
            met = metInRun;
            return true;
        }
        count_ = count;
        readPosition_ = static_cast<uint32_t>(position);
        taker.RunPassed(metInRun);
    }
    count_ = count;
    readPosition_ = static_cast<uint32_t>(position);
    return false;
}

const FileNodeChunkReference* FileNodeList::CurrentChunk() const {
    return fragment_ ? fragment_->chunk().get() : nullptr;
}

void FileNodeList::FindNextFnPosition(uint32_t fileNodeId, uint64_t size, bool lenient) {
    const uint32_t expected = ExpectedCount();
    const uint64_t nodeEnd = uint64_t(readPosition_) + size;
    const uint64_t limit = fragment_->nextFragmentPosition();
    const uint64_t room = limit > nodeEnd ? limit - nodeEnd : 0;
    const bool terminator = fileNodeId == FileNodeIDs::ChunkTerminatorFND;
    if (room >= FileNode::HEADER_SIZE) {
        if (count_ >= expected) {
            readPosition_ = 0;
            return;
        }
        if (!terminator) {
            readPosition_ = listPosition(nodeEnd);
            return;
        }
    } else if (count_ >= expected) {
        readPosition_ = 0;
        return;
    }

    const FileChunkReference64x32& next = fragment_->nextFragment();
    const long long length = stream_.Length();
    if (is_bad(&next) || length < 0 || next.GetPosition() >= static_cast<uint64_t>(length)) {
        readPosition_ = 0;
        return;
    }
    if (next.GetSize() < FileNodeListFragment::MIN_SIZE ||
        next.GetSize() > static_cast<uint64_t>(length) - next.GetPosition()) {
        KLOG("re_vivuzodo_zid", 1) << "Next fragment of file node list lies outside the file"
                                   << Korvanth::EndL;
        readPosition_ = 0;
        return;
    }
    const FileNodeListHeader previous = fragment_->header();
    ReadFragment(std::make_shared<FileNodeChunkReference>(next.GetPosition(), next.GetSize()), lenient);
    if (fragment_->header().GetFileNodeListID() != previous.GetFileNodeListID())
        KLOG("re_vivuzodo_zid", 1) << "Met wrong FileNodeListID when reading next frag" << Korvanth::EndL;
    if (fragment_->header().GetFragmentSequence() != previous.GetFragmentSequence() + 1)
        KLOG("re_vivuzodo_zid", 1) << "Met wrong NFragmentSequence when reading next frag" << Korvanth::EndL;
    readPosition_ = listPosition(fragment_->firstNodePosition());
}

void FileNodeList::Reset() {
    auto chunk = fragment_->chunk();
    visitedFirst_ = false;
    visitedInOrder_.clear();
    visitedOutOfOrder_.clear();
    listBytes_ = 0;
    writtenBytes_ = 0;
    ReadFragment(chunk, false);
    readPosition_ = listPosition(fragment_->firstNodePosition());
    writePosition_ = 0;
    count_ = 0;
}

void FileNodeList::MoveToEnd() {
    while (ReadNextRef(ModeHeader, false).node) {
    }
}

void FileNodeList::WriteNext(FileNode* node) {
    if (!node) throw std::runtime_error("No file node to write");
    std::vector<uint8_t> bytes;
    node->ExtractContentsForWriting(bytes, stream_);
    WriteNext(&bytes, node->GetFileNodeId() == FileNodeIDs::ChunkTerminatorFND);
}

void FileNodeList::WriteNext(std::vector<uint8_t>* bytes) {
    const bool terminator = bytes && bytes->size() >= 4 &&
                            ((*bytes)[0] | ((*bytes)[1] & 3) << 8) == FileNodeIDs::ChunkTerminatorFND;
    WriteNext(bytes, terminator);
}

void FileNodeList::WriteNext(std::vector<uint8_t>* bytes, bool isChunkTerminator) {
    if (!bytes || bytes->size() < FileNode::HEADER_SIZE || bytes->size() > FileNode::MAX_ENCODABLE_SIZE)
        throw std::runtime_error("File node bytes have an invalid size");
    if (writePosition_ == 0) {
        MoveToEnd();
        writePosition_ = listPosition(static_cast<uint64_t>(stream_.Position()));
    }
    stream_.Seek(writePosition_, SeekOriginBegin);
    if (!isChunkTerminator) AdvanceFragmentIfNeeded(bytes->size());
    StreamBytes::writeBytes(stream_, *bytes);
    stream_.Flush();
    ++count_;
    writePosition_ = listPosition(static_cast<uint64_t>(stream_.Position()));
    if (isChunkTerminator) return;
    writtenBytes_ += bytes->size();
    stream_.tLog()->IncrementFnCount(listID_);
}

void FileNodeList::AdvanceFragmentIfNeeded(uint64_t n) {
    const uint64_t position = static_cast<uint64_t>(stream_.Position());
    const uint64_t limit = fragment_->nextFragmentPosition();
    if (position + n < limit) return;
    // The terminator needs 4 bytes; with less room left a reader moves to
    // the next fragment by itself.
    if (position + FileNode::HEADER_SIZE <= limit) {
        ChunkTerminatorFND terminator;
        WriteNext(&terminator);
    }
    const uint64_t size = NextFragmentSize(n, listBytes_, writtenBytes_);
    const long long length = stream_.Length();
    const FileChunkReference64x32 next(static_cast<uint64_t>(length), size);
    listPosition(next.GetPosition() + size);
    stream_.Seek(static_cast<long long>(limit), SeekOriginBegin);
    next.Write(stream_);
    fragment_->setNextFragment(next);
    CreateNewFragment(std::make_shared<FileNodeChunkReference>(next.GetPosition(), next.GetSize()));
}

uint64_t FileNodeList::NextFragmentSize(uint64_t n, uint64_t listBytes, uint64_t written) {
    // Half the list so far: a list that grows a node at a time ends up in a
    // number of fragments that grows with the log of its length, with at
    // most a third of it unused at its end. A long write gets at least as
    // much room again as it has filled, so it too needs few fragments and
    // leaves at most half of its room unused.
    uint64_t size = std::max<uint64_t>(listBytes / 2, written);
    size = std::min<uint64_t>(size, MAX_GROWN_FRAGMENT_SIZE);
    size = std::max<uint64_t>(size, DEFAULT_FRAGMENT_SIZE);
    size = (size + 7) & ~uint64_t{7};
    return std::max<uint64_t>(size, n + FileNodeListFragment::MIN_SIZE);
}

void FileNodeList::CreateNewFragment(std::shared_ptr<FileNodeChunkReference> chunk) {
    if (!chunk) throw std::runtime_error("File node list has no chunk");
    listPosition(chunk->GetPosition() + chunk->GetSize());
    const uint32_t sequence = fragment_ ? fragment_->header().GetFragmentSequence() + 1 : 0;
    FileNodeListFragment& fragment = spareFragment();
    fragment = FileNodeListFragment(chunk);
    fragment.setHeader(FileNodeListHeader(listID_, sequence));
    fragment.Write(stream_);
    Visit(chunk->GetPosition());
    listBytes_ += chunk->GetSize();
    fragment_ = &fragment;
    writePosition_ = listPosition(fragment_->firstNodePosition());
    stream_.Seek(writePosition_, SeekOriginBegin);
}

std::shared_ptr<FileNode> FileNodeList::InstantiateFileNode(uint32_t FileNodeID) {
    std::shared_ptr<FileNode> node;
    switch (FileNodeID) {
        case FileNodeIDs::ObjectSpaceManifestRootFND:
            node = std::make_shared<ObjectSpaceManifestRootFND>();
            break;
        case FileNodeIDs::ObjectSpaceManifestListReferenceFND:
            node = std::make_shared<ObjectSpaceManifestListReferenceFND>();
            break;
        case FileNodeIDs::ObjectSpaceManifestListStartFND:
            node = std::make_shared<ObjectSpaceManifestListStartFND>();
            break;
        case FileNodeIDs::RevisionManifestListReferenceFND:
            node = std::make_shared<RevisionManifestListReferenceFND>();
            break;
        case FileNodeIDs::RevisionManifestListStartFND:
            node = std::make_shared<RevisionManifestListStartFND>();
            break;
        case FileNodeIDs::RevisionManifestStart4FND:
            node = std::make_shared<RevisionManifestStart4FND>();
            break;
        case FileNodeIDs::RevisionManifestEndFND:
            node = std::make_shared<RevisionManifestEndFND>();
            break;
        case FileNodeIDs::RevisionManifestStart6FND:
            node = std::make_shared<RevisionManifestStart6FND>();
            break;
        case FileNodeIDs::RevisionManifestStart7FND:
            node = std::make_shared<RevisionManifestStart7FND>();
            break;
        case FileNodeIDs::GlobalIdTableStartFNDX:
            node = std::make_shared<GlobalIdTableStartFNDX>();
            break;
        case FileNodeIDs::GlobalIdTableStart2FND:
            node = std::make_shared<GlobalIdTableStart2FND>();
            break;
        case FileNodeIDs::GlobalIdTableEntryFNDX:
            node = std::make_shared<GlobalIdTableEntryFNDX>();
            break;
        case FileNodeIDs::GlobalIdTableEntry2FNDX:
            node = std::make_shared<GlobalIdTableEntry2FNDX>();
            break;
        case FileNodeIDs::GlobalIdTableEntry3FNDX:
            node = std::make_shared<GlobalIdTableEntry3FNDX>();
            break;
        case FileNodeIDs::GlobalIdTableEndFNDX:
            node = std::make_shared<GlobalIdTableEndFNDX>();
            break;
        case FileNodeIDs::ObjectDeclarationWithRefCountFNDX:
            node = std::make_shared<ObjectDeclarationWithRefCountFNDX>();
            break;
        case FileNodeIDs::ObjectDeclarationWithRefCount2FNDX:
            node = std::make_shared<ObjectDeclarationWithRefCount2FNDX>();
            break;
        case FileNodeIDs::ObjectRevisionWithRefCountFNDX:
            node = std::make_shared<ObjectRevisionWithRefCountFNDX>();
            break;
        case FileNodeIDs::ObjectRevisionWithRefCount2FNDX:
            node = std::make_shared<ObjectRevisionWithRefCount2FNDX>();
            break;
        case FileNodeIDs::RootObjectReference2FNDX:
            node = std::make_shared<RootObjectReference2FNDX>();
            break;
        case FileNodeIDs::RootObjectReference3FND:
            node = std::make_shared<RootObjectReference3FND>();
            break;
        case FileNodeIDs::RevisionRoleDeclarationFND:
            node = std::make_shared<RevisionRoleDeclarationFND>();
            break;
        case FileNodeIDs::RevisionRoleAndContextDeclarationFND:
            node = std::make_shared<RevisionRoleAndContextDeclarationFND>();
            break;
        case FileNodeIDs::ObjectDeclarationFileData2RefCountFND:
            node = std::make_shared<ObjectDeclarationFileData2RefCountFND>();
            break;
        case FileNodeIDs::ObjectDeclarationFileData3RefCountFND:
            node = std::make_shared<ObjectDeclarationFileData3RefCountFND>();
            break;
        case FileNodeIDs::ObjectDeclarationFileData3LargeRefCountFND:
            node = std::make_shared<ObjectDeclarationFileData3LargeRefCountFND>();
            break;
        case FileNodeIDs::ObjectDeclarationFileDataWithRefCountFNDX:
            node = std::make_shared<ObjectDeclarationFileDataWithRefCountFNDX>();
            break;
        case FileNodeIDs::ObjectDataEncryptionKeyV2FNDX:
            node = std::make_shared<ObjectDataEncryptionKeyV2FNDX>();
            break;
        case FileNodeIDs::ObjectInfoDependencyOverridesFND:
            node = std::make_shared<ObjectInfoDependencyOverridesFND>();
            break;
        case FileNodeIDs::DataSignatureGroupDefinitionFND:
            node = std::make_shared<DataSignatureGroupDefinitionFND>();
            break;
        case FileNodeIDs::FileDataStoreListReferenceFND:
            node = std::make_shared<FileDataStoreListReferenceFND>();
            break;
        case FileNodeIDs::FileDataStoreObjectReferenceFND:
            node = std::make_shared<FileDataStoreObjectReferenceFND>();
            break;
        case FileNodeIDs::ObjectDeclaration2RefCountFND:
            node = std::make_shared<ObjectDeclaration2RefCountFND>();
            break;
        case FileNodeIDs::ObjectDeclaration2LargeRefCountFND:
            node = std::make_shared<ObjectDeclaration2LargeRefCountFND>();
            break;
        case FileNodeIDs::ObjectGroupListReferenceFND:
            node = std::make_shared<ObjectGroupListReferenceFND>();
            break;
        case FileNodeIDs::ObjectGroupStartFND:
            node = std::make_shared<ObjectGroupStartFND>();
            break;
        case FileNodeIDs::ObjectGroupEndFND:
            node = std::make_shared<ObjectGroupEndFND>();
            break;
        case FileNodeIDs::HashedChunkDescriptor2FND:
            node = std::make_shared<HashedChunkDescriptor2FND>();
            break;
        case FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND:
            node = std::make_shared<ReadOnlyObjectDeclaration2RefCountFND>();
            break;
        case FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND:
            node = std::make_shared<ReadOnlyObjectDeclaration2LargeRefCountFND>();
            break;
        case FileNodeIDs::ChunkTerminatorFND:
            node = std::make_shared<ChunkTerminatorFND>();
            break;
        default:
            return std::make_shared<GenericFileNode>(FileNodeID);
    }
    node->SetKnownFileNodeType(true);
    return node;
}

void walk(FileNodeList& list, std::function<void(FileNode*)> fn) {
    while (auto node = list.ReadNext(FileNodeList::ModeFull, false)) fn(node.get());
}

void walk(FileNodeList& list, std::function<void(FileNode*, bool& stop)> fn) {
    bool stop = false;
    while (!stop) {
        auto node = list.ReadNext(FileNodeList::ModeFull, false);
        if (!node) break;
        fn(node.get(), stop);
    }
}

}  // namespace Korvanth::MSONESTORE
