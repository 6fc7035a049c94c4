#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectGroupNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

std::shared_ptr<FileNodeChunkReference> listChunk(const StreamOS& store) {
    const auto& ref = store.header()->fcrHashedChunkList;
    return ref ? std::make_shared<FileNodeChunkReference>(ref->GetPosition(), ref->GetSize()) : nullptr;
}

}  // namespace

struct HashedChunkList::Pending : MSUTILS::FileStream::Deferred {
    explicit Pending(HashedChunkList& owner) : owner(owner) {}
    void Settle() override { owner.load(); }
    void Abandon() override {}
    HashedChunkList& owner;
};

HashedChunkList::HashedChunkList() = default;

HashedChunkList::HashedChunkList(const HashedChunkList& other) {
    other.load();
    known_ = other.known_;
    toWrite_ = other.toWrite_;
}

HashedChunkList& HashedChunkList::operator=(const HashedChunkList& other) {
    if (this == &other) return *this;
    other.load();
    Forget();
    known_ = other.known_;
    toWrite_ = other.toWrite_;
    return *this;
}

HashedChunkList::~HashedChunkList() = default;

void HashedChunkList::Read(StreamOS& store) {
    const auto& ref = store.header()->fcrHashedChunkList;
    if (!ref || ref->IsFcrNil()) return;
    pending_ = &store;
    work_ = std::make_shared<Pending>(*this);
    store.Defer(work_);
}

void HashedChunkList::Forget() {
    pending_ = nullptr;
    work_.reset();
}

void HashedChunkList::readNow() {
    StreamOS& store = *pending_;
    const auto& ref = store.header()->fcrHashedChunkList;
    if (!ref || ref->IsFcrNil()) {
        Forget();
        return;
    }
    const long long position = store.Position();
    Table read;
    {
        auto list = store.fileNodeList(listChunk(store), false, false);
        while (auto node = list->ReadNext(FileNodeList::ModeFull, false)) {
            auto* descriptor = dynamic_cast<HashedChunkDescriptor2FND*>(node.get());
            if (!descriptor || !descriptor->GetFndChunkRef()) continue;
            read.emplace(descriptor->GetFndChunkRef(), descriptor->guidHash);
        }
    }
    store.Seek(position, SeekOriginBegin);
    known_.insert(read.begin(), read.end());
    Forget();
}

void HashedChunkList::Init(StreamOS& store) {
    store.fileNodeList(listChunk(store), true, false);
}

void HashedChunkList::Write(StreamOS& store) {
    if (toWrite_.empty()) return;
    const auto& ref = store.header()->fcrHashedChunkList;
    // A file laid out without the list keeps none.
    if (!ref || ref->IsFcrNil()) {
        toWrite_.clear();
        return;
    }
    auto list = store.fileNodeList(listChunk(store), false, false);
    for (const auto& [chunk, hash] : toWrite_) {
        HashedChunkDescriptor2FND node;
        node.SetFndChunkRef(std::make_shared<FileNodeChunkReference>(chunk->GetPosition(), chunk->GetSize()));
        node.guidHash = hash;
        list->WriteNext(&node);
    }
    toWrite_.clear();
}

void HashedChunkList::AddChunkIfNeeded(std::shared_ptr<FileNodeChunkReference> reference, UUID hash) {
    if (!reference) return;
    load();
    for (const auto& [chunk, knownHash] : known_) {
        if (chunk->GetPosition() != reference->GetPosition()) continue;
        if (chunk->GetSize() != reference->GetSize() || knownHash != hash)
            KLOG("re_vivuzodo_zid", 1) << "Corrupt hashed chunk list." << EndL;
        return;
    }
    auto copy = std::make_shared<FileNodeChunkReference>(reference->GetPosition(), reference->GetSize());
    known_.emplace(copy, hash);
    // New blocks are also described in the file, so that the list there
    // stays complete for every reader.
    toWrite_.emplace(copy, hash);
}

}  // namespace Korvanth::MSONESTORE
