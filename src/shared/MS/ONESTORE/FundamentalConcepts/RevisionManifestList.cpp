#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectArena.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionSequence.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

const char* const kProject = "re_vivuzodo_zid";

std::string idText(const UUIDex& id) {
    return id.toString().toUTF8();
}

// What the list itself takes from a node: a revision's start, or a role
// declaration that moves a role and context to a revision.
struct ListEntry {
    enum Kind { Other, Start, Role };
    Kind kind = Other;
    const char* missing = nullptr;
    UUIDex rid, ridDependent, context;
    uint32_t role = 0;
    bool encrypted = false;
};

const char* const kMissingRoleTarget = "Target Revision for RevisionRoleDeclarationFND could not be found";
const char* const kMissingContextTarget =
    "Target Revision for RevisionRoleAndContextDeclarationFND could not be found";

void entryFromNode(FileNode& node, ListEntry& entry) {
    const uint32_t id = node.GetKnownFileNodeType() ? node.GetFileNodeId() : 0;
    switch (id) {
        case FileNodeIDs::RevisionManifestStart4FND: {
            auto& start = static_cast<RevisionManifestStart4FND&>(node);
            entry = {ListEntry::Start,      nullptr,  start.rid,
                     start.ridDependent,    UUIDex(), start.RevisionRole,
                     start.GetIsEncrypted()};
            break;
        }
        case FileNodeIDs::RevisionManifestStart6FND: {
            auto& start = static_cast<RevisionManifestStart6FND&>(node);
            entry = {ListEntry::Start,      nullptr,  start.rid,
                     start.ridDependent,    UUIDex(), start.RevisionRole,
                     start.GetIsEncrypted()};
            break;
        }
        case FileNodeIDs::RevisionManifestStart7FND: {
            auto& start = static_cast<RevisionManifestStart7FND&>(node);
            entry = {ListEntry::Start,        nullptr,      start.base.rid,
                     start.base.ridDependent, start.gctxid, start.base.RevisionRole,
                     start.GetIsEncrypted()};
            break;
        }
        case FileNodeIDs::RevisionRoleDeclarationFND: {
            auto& declaration = static_cast<RevisionRoleDeclarationFND&>(node);
            entry = {ListEntry::Role,
                     kMissingRoleTarget,
                     declaration.rid,
                     UUIDex(),
                     UUIDex(),
                     declaration.RevisionRole,
                     false};
            break;
        }
        case FileNodeIDs::RevisionRoleAndContextDeclarationFND: {
            auto& declaration = static_cast<RevisionRoleAndContextDeclarationFND&>(node);
            entry = {ListEntry::Role,
                     kMissingContextTarget,
                     declaration.base.rid,
                     UUIDex(),
                     declaration.gctxid,
                     declaration.base.RevisionRole,
                     false};
            break;
        }
        default:
            entry.kind = ListEntry::Other;
    }
}

// The same from the node's bytes: its header, its position and its body
// with `available` bytes of the store from there. False when the node is to
// be read as a node instead: another type, a node with a reference, or a
// body that runs past the store (reading it as a node reports that).
bool entryFromBytes(uint32_t header, uint64_t position, const unsigned char* body, size_t available,
                    ListEntry& entry) {
    // `entry` comes fresh: what a node does not set stays empty.
    if (FileNode::HeaderBaseType(header) != 0) return false;
    // An extended identifier: the GUID as stored (16 bytes), then a 32-bit
    // number; each is read in place, without a helper call per identifier.
    const uint32_t type = FileNode::HeaderId(header);
    size_t needed = 0;
    switch (type) {
        case FileNodeIDs::RevisionManifestStart4FND:
            // rid, base rid, creation time, role, encryption flag
            needed = 54;
            if (available < needed) return false;
            entry.kind = ListEntry::Start;
            entry.rid = UUIDex(UUID::FromStored(body), loadU32(body + 16));
            entry.ridDependent = UUIDex(UUID::FromStored(body + 20), loadU32(body + 36));
            entry.role = loadU32(body + 48);
            entry.encrypted = loadU16(body + 52) == ODCS_DEFAULT_ENCRYPTED;
            break;
        case FileNodeIDs::RevisionManifestStart6FND:
        case FileNodeIDs::RevisionManifestStart7FND:
            // rid, base rid, role, encryption flag; then the context
            needed = type == FileNodeIDs::RevisionManifestStart7FND ? 66 : 46;
            if (available < needed) return false;
            entry.kind = ListEntry::Start;
            entry.rid = UUIDex(UUID::FromStored(body), loadU32(body + 16));
            entry.ridDependent = UUIDex(UUID::FromStored(body + 20), loadU32(body + 36));
            if (type == FileNodeIDs::RevisionManifestStart7FND)
                entry.context = UUIDex(UUID::FromStored(body + 46), loadU32(body + 62));
            entry.role = loadU32(body + 40);
            entry.encrypted = loadU16(body + 44) == ODCS_DEFAULT_ENCRYPTED;
            break;
        case FileNodeIDs::RevisionRoleDeclarationFND:
        case FileNodeIDs::RevisionRoleAndContextDeclarationFND: {
            // rid, role; then the context
            const bool withContext = type == FileNodeIDs::RevisionRoleAndContextDeclarationFND;
            needed = withContext ? 44 : 24;
            if (available < needed) return false;
            entry.kind = ListEntry::Role;
            entry.missing = withContext ? kMissingContextTarget : kMissingRoleTarget;
            entry.rid = UUIDex(UUID::FromStored(body), loadU32(body + 16));
            if (withContext) entry.context = UUIDex(UUID::FromStored(body + 24), loadU32(body + 40));
            entry.role = loadU32(body + 20);
            break;
        }
        default:
            return false;
    }
    const uint32_t size = FileNode::HeaderSize(header);
    if (needed > size - FileNode::HEADER_SIZE)
        KLOG(kProject, 1) << "File node body runs past its size at " << position << EndL;
    return true;
}

// Whether an identifier is the empty one, from its held bytes.
inline bool isEmptyId(const UUIDex& id) {
    uint64_t lo, hi;
    std::memcpy(&lo, id.ID().heldBytes().data(), 8);
    std::memcpy(&hi, id.ID().heldBytes().data() + 8, 8);
    return (lo | hi | id.N()) == 0;
}

constexpr size_t kNoRevision = static_cast<size_t>(-1);
const char* const kRoleUndefined = "Revision Role and Context should be defined";
const char* const kOverrideUndefined = "Revision Role and Context should be defined when overriding";

}  // namespace

// What a read takes of each revision: its identity, what it builds on and
// resolves through (as list positions), its role and context as set and as
// overridden since, where its nodes lie and what passing over them found.
// The revision made from it later is the one reading would have made then.
struct RevisionManifestList::Record {
    size_t base;
    size_t gitSource;
    // Where its nodes start: the fragment (in Records::fragments), the
    // list's count and read position there.
    uint32_t fragment;
    uint32_t count;
    uint32_t readPosition;
    // Its overrides, a chain through Records::overrides: the first and the
    // last (index + 1; 0 for none). Most revisions have none, and a record
    // then owns nothing that needs freeing.
    uint32_t firstOverride;
    uint32_t lastOverride;
    // Its role and context as its start set them.
    int role;
    UUIDex context;
    bool encrypted;
    bool declaresGit;
    // Whether a later revision of the list builds on it.
    bool based;
};

struct RevisionManifestList::Records {
    // Before the store writes or closes, every revision of the list is made
    // and read (as when each was made on reading the list).
    class Settling : public MSUTILS::FileStream::Deferred {
    public:
        explicit Settling(const RevisionManifestList& list) : list_(list) {}
        void Settle() override {
            list_.makeAll();
            if (auto late = list_.records_ ? list_.records_->late : nullptr) late->Settle();
        }
        void Abandon() override {
            if (auto late = list_.records_ ? list_.records_->late : nullptr) late->Abandon();
        }

    private:
        const RevisionManifestList& list_;
    };

    explicit Records(ObjectArena* arena) : allocator(arena) {}

    std::vector<Record> list;
    // Every override a record took, chained per record in order.
    struct Override {
        RoleAndContext value;
        uint32_t next = 0;
    };
    std::vector<Override> overrides;
    // A revision's place among those made from records is the list order:
    // one block of sequence numbers, taken once the list is read.
    uint64_t firstSequence = 0;

    bool currentIs(const Record& record, const RoleAndContext& value) const {
        if (record.lastOverride) return overrides[record.lastOverride - 1].value == value;
        return record.role == value.role && record.context == value.context;
    }
    // The values it had before each override, as a revision's history keeps them.
    bool had(const Record& record, const RoleAndContext& value) const {
        const RoleAndContext* before = nullptr;
        for (uint32_t at = record.firstOverride; at != 0; at = overrides[at - 1].next) {
            if (before ? *before == value : record.role == value.role && record.context == value.context)
                return true;
            before = &overrides[at - 1].value;
        }
        return false;
    }
    void addOverride(Record& record, const RoleAndContext& value) {
        overrides.push_back(Override{value, 0});
        const auto at = static_cast<uint32_t>(overrides.size());
        if (record.lastOverride)
            overrides[record.lastOverride - 1].next = at;
        else
            record.firstOverride = at;
        record.lastOverride = at;
    }

    // The fragments the revisions' nodes start in, each once, and the list's
    // identifier: what a mark to read a revision's nodes is made of.
    std::vector<std::shared_ptr<FileNodeChunkReference>> fragments;
    uint32_t listID = 0;
    // Positions still held as records only.
    size_t unmade = 0;
    ObjectArenaAllocator<RevisionManifestExisting> allocator;
    std::shared_ptr<RevisionManifestExisting::LateReads> late;
    std::shared_ptr<Settling> settling;
};

// ---------------------------------------------------------------- RevisionManifestList

RevisionManifestList::RevisionManifestList(StreamOS& stream) : stream_(stream) {}

RevisionManifestList::RevisionManifestList(StreamOS& stream, UUIDex osid) : osid_(osid), stream_(stream) {}

RevisionManifestList::~RevisionManifestList() {
    // Newest first: each revision then lets go of a base the list still
    // holds, and no chain is torn down through the release queue.
    while (!newRevisions_.empty()) newRevisions_.pop_back();
    while (!revisions_.empty()) revisions_.pop_back();
}

size_t RevisionManifestList::findRid(const UUIDex& rid) const {
    if (ridSlots_.empty()) return kNoRevision;
    const size_t mask = ridSlots_.size() - 1;
    for (size_t slot = std::hash<UUIDex>{}(rid)&mask;; slot = (slot + 1) & mask) {
        const uint32_t entry = ridSlots_[slot];
        if (entry == 0) return kNoRevision;
        if (addedRids_[entry - 1] == rid) return entry - 1;
    }
}

void RevisionManifestList::reserveRevisions(size_t count) {
    // A damaged count must not make a huge reservation: past this the lists
    // grow as revisions come.
    count = std::min<size_t>(count, 1u << 14);
    revisions_.reserve(revisions_.size() + count);
    addedRids_.reserve(addedRids_.size() + count);
    size_t slots = 16;
    while (slots < (ridCount_ + count) * 2) slots *= 2;
    if (slots > ridSlots_.size()) rehashRids(slots);
}

void RevisionManifestList::rehashRids(size_t size) {
    std::vector<uint32_t> slots(size, 0);
    const size_t mask = slots.size() - 1;
    for (const uint32_t entry : ridSlots_) {
        if (entry == 0) continue;
        size_t slot = std::hash<UUIDex>{}(addedRids_[entry - 1]) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = entry;
    }
    ridSlots_.swap(slots);
}

void RevisionManifestList::indexRid(const UUIDex& rid, size_t position) {
    // At most half full, so that probes stay short and always end.
    if ((ridCount_ + 1) * 2 > ridSlots_.size()) rehashRids(std::max<size_t>(16, ridSlots_.size() * 2));
    const size_t mask = ridSlots_.size() - 1;
    size_t slot = std::hash<UUIDex>{}(rid)&mask;
    while (ridSlots_[slot] != 0) {
        if (addedRids_[ridSlots_[slot] - 1] == rid) return;  // the first one stays
        slot = (slot + 1) & mask;
    }
    if (position >= UINT32_MAX) throw std::runtime_error("Revision manifest list has too many revisions");
    ridSlots_[slot] = static_cast<uint32_t>(position + 1);
    ++ridCount_;
}

bool RevisionManifestList::IsRoot() const {
    return osid_ == root_osid(stream_);
}

void RevisionManifestList::Read(std::shared_ptr<RevisionManifestListReferenceFND> reference) {
    // Each revision is kept as a record; its nodes are passed over and read
    // once the revision is made and something asks for its content. The
    // revisions' unread parts are left with the store as one piece of work
    // for the whole list.
    const auto onOther = [](FileNode& node) {
        KLOG(kProject, 1) << "Unknown file node in RevisionManifestList. FileNodeId:" << node.GetFileNodeId()
                          << EndL;
    };
    if (!records_ && revisions_.empty()) {
        readList(std::move(reference), nullptr, onOther);
        return;
    }
    // A list read once more adds its revisions made at once.
    std::shared_ptr<RevisionManifestExisting::LateReads> late;
    const std::function<void(RevisionManifest&, FileNodeList&)> onRevision =
        [this, &late](RevisionManifest& revision, FileNodeList& list) {
            // The list makes only revisions read from the file.
            auto& existing = static_cast<RevisionManifestExisting&>(revision);
            if (!late) {
                late = std::make_shared<RevisionManifestExisting::LateReads>();
                stream_.Defer(late);
            }
            existing.JoinLateReads(late);
            existing.Skim(stream_, list);
        };
    readList(std::move(reference), &onRevision, onOther);
}

std::shared_ptr<RevisionManifest> RevisionManifestList::revisionAt(size_t position) const {
    if (revisions_[position] || !records_ || position >= records_->list.size()) return revisions_[position];
    Records& records = *records_;
    const auto make = [this, &records](size_t at) {
        const Record& record = records.list[at];
        auto revision = std::allocate_shared<RevisionManifestExisting>(records.allocator, addedRids_[at],
                                                                       nullptr, record.encrypted);
        if (record.gitSource != kNoRevision)
            revision->SetGitSource(
                std::static_pointer_cast<RevisionManifestExisting>(revisions_[record.gitSource]));
        revision->SetRoleAndContext(RoleAndContext(record.context, record.role));
        revision->SetRevDependent(record.base != kNoRevision ? revisions_[record.base] : nullptr);
        revision->JoinLateReads(records.late);
        revision->SetSkimmed(stream_,
                             FileNodeListMark{records.fragments[record.fragment], records.listID,
                                              record.count, record.readPosition},
                             record.declaresGit, records.firstSequence + at);
        for (uint32_t next = record.firstOverride; next != 0; next = records.overrides[next - 1].next)
            revision->OverrideRoleAndContext(records.overrides[next - 1].value);
        revisions_[at] = std::move(revision);
        --records.unmade;
    };
    const auto ready = [this](size_t at) { return at == kNoRevision || revisions_[at] != nullptr; };
    const Record& wanted = records.list[position];
    if (!ready(wanted.base) || !ready(wanted.gitSource)) {
        // What it builds on and resolves through is made first, oldest
        // first: both lie earlier in the list, and so on back.
        std::vector<bool> needed(position, false);
        std::vector<size_t> pending{wanted.base, wanted.gitSource};
        while (!pending.empty()) {
            const size_t at = pending.back();
            pending.pop_back();
            if (ready(at) || needed[at]) continue;
            needed[at] = true;
            pending.push_back(records.list[at].base);
            pending.push_back(records.list[at].gitSource);
        }
        for (size_t at = 0; at < position; ++at)
            if (needed[at]) make(at);
    }
    make(position);
    return revisions_[position];
}

void RevisionManifestList::makeAll() const {
    if (!records_ || records_->unmade == 0) return;
    for (size_t at = 0; at < records_->list.size(); ++at)
        if (!revisions_[at]) revisionAt(at);
}

const std::vector<std::shared_ptr<RevisionManifest>>& RevisionManifestList::GetRevisions() const {
    makeAll();
    return revisions_;
}

std::vector<std::shared_ptr<RevisionManifest>> RevisionManifestList::GetMadeRevisions() const {
    std::vector<std::shared_ptr<RevisionManifest>> made;
    for (const auto& revision : revisions_)
        if (revision) made.push_back(revision);
    return made;
}

bool RevisionManifestList::FindBranchRoot(const RoleAndContext& value,
                                          std::shared_ptr<RevisionManifest>& found) const {
    if (!records_ || records_->unmade == 0 || revisions_.size() != records_->list.size()) return false;
    const std::vector<Record>& records = records_->list;
    const size_t count = records.size();
    // A revision made already speaks for itself; it must still stand where
    // its record put it, or the records cannot decide.
    for (size_t at = 0; at < count && records_->unmade != count; ++at) {
        const RevisionManifest* made = revisions_[at].get();
        if (!made) continue;
        const RevisionManifest* base =
            records[at].base != kNoRevision ? revisions_[records[at].base].get() : nullptr;
        if (made->GetRid() != addedRids_[at] || made->RevDependentPointer() != base) return false;
    }
    const auto isCurrent = [&](size_t at) {
        return revisions_[at] ? revisions_[at]->GetRoleAndContext() == value
                              : records_->currentIs(records[at], value);
    };
    const auto had = [&](size_t at) {
        if (!revisions_[at]) return records_->had(records[at], value);
        for (const auto& entry : revisions_[at]->GetRoleAndContextHistory())
            if (entry == value) return true;
        return false;
    };
    const auto ridDependent = [&](size_t at) {
        return records[at].base != kNoRevision ? addedRids_[records[at].base] : UUIDex();
    };
    // The heads: revisions no other builds on, newest first.
    const auto based = [&](size_t at) { return records[at].based; };
    for (size_t at = count; at-- > 0;)
        if (!based(at) && isCurrent(at)) {
            found = revisionAt(at);
            return true;
        }
    for (size_t at = count; at-- > 0;)
        if (!based(at) && had(at)) {
            found = revisionAt(at);
            return true;
        }
    // Else the newest of the revisions with (then once with) the value on
    // which none of them builds, one per rid.
    const auto select = [&](const auto& test) -> size_t {
        std::vector<size_t> candidates;
        std::set<UUIDex> taken;
        for (size_t at = 0; at < count; ++at) {
            if (taken.count(addedRids_[at])) continue;
            if (test(at)) {
                candidates.push_back(at);
                taken.insert(addedRids_[at]);
            }
        }
        std::map<UUIDex, size_t> byRid;
        std::set<size_t> remaining(candidates.begin(), candidates.end());
        for (const size_t at : candidates) byRid.emplace(addedRids_[at], at);
        for (const size_t at : candidates) {
            auto it = byRid.find(ridDependent(at));
            if (it != byRid.end()) remaining.erase(it->second);
        }
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
            if (remaining.count(*it)) return *it;
        return kNoRevision;
    };
    size_t chosen = select(isCurrent);
    if (chosen == kNoRevision) chosen = select(had);
    found = chosen != kNoRevision ? revisionAt(chosen) : nullptr;
    return true;
}

void RevisionManifestList::ReadStub(std::shared_ptr<RevisionManifestListReferenceFND> reference) {
    Read(
        std::move(reference), [](RevisionManifest&, FileNodeList&) {}, [](FileNode&) {});
}

void RevisionManifestList::_appendRevision(std::shared_ptr<RevisionManifest> revision, bool isNew) {
    addedRids_.push_back(revision->GetRid());
    indexRid(revision->GetRid(), revisions_.size());
    revisions_.push_back(revision);
    if (isNew) newRevisions_.push_back(std::move(revision));
}

void RevisionManifestList::Read(std::shared_ptr<RevisionManifestListReferenceFND> reference,
                                const std::function<void(RevisionManifest&, FileNodeList&)>& onRevision,
                                const std::function<void(FileNode&)>& onOther) {
    readList(std::move(reference), &onRevision, onOther);
}

void RevisionManifestList::readList(std::shared_ptr<RevisionManifestListReferenceFND> reference,
                                    const std::function<void(RevisionManifest&, FileNodeList&)>* onRevision,
                                    const std::function<void(FileNode&)>& onOther) {
    reference_ = reference;
    if (!reference || is_bad(reference->GetFndChunkRef()))
        throw std::runtime_error("Revision manifest list reference is empty");
    auto list = stream_.fileNodeList(reference->GetFndChunkRef(), false, false);

    auto first = list->ReadNext(FileNodeList::ModeFull, false);
    auto* start = dynamic_cast<RevisionManifestListStartFND*>(first.get());
    if (!start) {
        const char* message =
            "The first file node in RevisionManifestList should be RevisionManifestListStartFND";
        KLOG(kProject, 1) << message << EndL;
        throw std::runtime_error(message);
    }
    osid_ = start->gosid;
    // A revision takes a start, an end and mostly a few nodes more: the
    // list's count gives a fair guess of how many there are, and the lists
    // and the index are made that large once (they grow past it if need be).
    if (const TransactionLog* log = stream_.tLog()) reserveRevisions(log->FileNodesCount(list->listID()) / 4);

    // The revision that last declared a table of identifiers: the revisions
    // after it resolve through that table.
    std::shared_ptr<RevisionManifestExisting> gitSource;
    size_t gitSourcePosition = kNoRevision;
    // The revisions one list read makes share one arena: a revision costs no
    // allocation of its own, and none is given back one by one.
    const ObjectArenaAllocator<RevisionManifestExisting> allocator(
        new ObjectArena(4 * sizeof(RevisionManifestExisting)));
    Records* records = nullptr;
    if (!onRevision) {
        records_ = std::make_unique<Records>(allocator.arena());
        records = records_.get();
        records->list.reserve(revisions_.capacity());
    }
    // A revision kept as a record: started at its start node (the list then
    // stands at its first own node), finished once its run is passed.
    size_t recordAt = kNoRevision;
    // Most revisions build on none (the empty rid): while no revision has
    // the empty rid itself, that needs no lookup. A list read before may
    // already hold one.
    bool emptyRidIndexed = findRid(UUIDex()) != kNoRevision;
    const auto beginRecord = [&](const UUIDex& rid, const UUIDex& ridDependent, const UUIDex& context,
                                 uint32_t role, bool encrypted, const FileNodeChunkReference* chunk,
                                 uint32_t count, uint32_t readPosition) {
        if (role == static_cast<uint32_t>(RoleAndContext::Undefined.role))
            throw std::runtime_error(kRoleUndefined);
        if (records->fragments.empty() || records->fragments.back().get() != chunk) {
            const FileNodeListMark mark = list->GetMark();
            records->fragments.push_back(mark.fragment);
            records->listID = mark.listID;
        }
        // Made where it stays, field by field: nothing built and copied.
        const size_t base = !emptyRidIndexed && isEmptyId(ridDependent) ? kNoRevision : findRid(ridDependent);
        records->list.push_back(
            Record{base, gitSourcePosition, static_cast<uint32_t>(records->fragments.size() - 1), count,
                   readPosition, 0, 0, static_cast<int>(role), context, encrypted, false, false});
        if (base != kNoRevision) records->list[base].based = true;
        recordAt = revisions_.size();
        if (!records->late) {
            records->late = std::make_shared<RevisionManifestExisting::LateReads>();
            records->settling = std::make_shared<Records::Settling>(*this);
            stream_.Defer(records->settling);
            stream_.Defer(records->late);
        }
        addedRids_.push_back(rid);
        indexRid(rid, recordAt);
        emptyRidIndexed = emptyRidIndexed || isEmptyId(rid);
        revisions_.emplace_back();
        ++records->unmade;
    };
    const auto endRecord = [&](bool declaresGit) {
        records->list.back().declaresGit = declaresGit;
        if (declaresGit) gitSourcePosition = recordAt;
        recordAt = kNoRevision;
    };
    const auto roleDeclared = [&](const ListEntry& entry) {
        const size_t target = findRid(entry.rid);
        if (target == kNoRevision) throw std::runtime_error(entry.missing);
        const RoleAndContext value(entry.context, static_cast<int>(entry.role));
        if (records && !revisions_[target]) {
            // As a revision takes an override.
            if (!(value == RoleAndContext::Undefined)) {
                if (value.role == RoleAndContext::Undefined.role)
                    throw std::runtime_error(kOverrideUndefined);
                records->addOverride(records->list[target], value);
            }
        } else {
            revisionAt(target)->OverrideRoleAndContext(value);
        }
        overrides_.emplace_back(entry.rid, value);
    };
    // Where the list's nodes lie in memory, starts and role declarations
    // are taken as the list offers them and each revision's run is passed by
    // the list itself, without a call per node; whatever it does not offer
    // or this does not take is read below.
    struct RunTaker final : FileNodeList::Taker {
        const decltype(beginRecord)& begin;
        const decltype(endRecord)& end;
        const decltype(roleDeclared)& role;
        RunTaker(const decltype(beginRecord)& b, const decltype(endRecord)& e,
                 const decltype(roleDeclared)& r)
            : begin(b), end(e), role(r) {}
        FileNodeList::Taken Take(const FileNodeList::Offered& node) override {
            // Most of what is offered is a revision's start of the kinds
            // current files write: read here field by field, with the
            // checks entryFromBytes makes (any other case goes there).
            const uint32_t type = FileNode::HeaderId(node.header);
            if ((type == FileNodeIDs::RevisionManifestStart7FND ||
                 type == FileNodeIDs::RevisionManifestStart6FND) &&
                FileNode::HeaderBaseType(node.header) == 0) {
                const size_t needed = type == FileNodeIDs::RevisionManifestStart7FND ? 66 : 46;
                const size_t bodySize = FileNode::HeaderSize(node.header) - FileNode::HEADER_SIZE;
                if (node.available >= needed && bodySize >= needed) {
                    const unsigned char* body = node.body;
                    const UUIDex rid(UUID::FromStored(body), loadU32(body + 16));
                    const UUIDex ridDependent(UUID::FromStored(body + 20), loadU32(body + 36));
                    const UUIDex context = type == FileNodeIDs::RevisionManifestStart7FND
                                               ? UUIDex(UUID::FromStored(body + 46), loadU32(body + 62))
                                               : UUIDex();
                    begin(rid, ridDependent, context, loadU32(body + 40),
                          loadU16(body + 44) == ODCS_DEFAULT_ENCRYPTED, node.fragment, node.countAfter,
                          node.readPositionAfter);
                    return FileNodeList::Taken::Run;
                }
            }
            ListEntry entry;
            if (!entryFromBytes(node.header, node.position, node.body, node.available, entry))
                return FileNodeList::Taken::No;
            if (entry.kind == ListEntry::Start) {
                begin(entry.rid, entry.ridDependent, entry.context, entry.role, entry.encrypted,
                      node.fragment, node.countAfter, node.readPositionAfter);
                return FileNodeList::Taken::Run;
            }
            role(entry);
            return FileNodeList::Taken::Node;
        }
        void RunPassed(bool met) override { end(met); }
    };
    RunTaker taker(beginRecord, endRecord, roleDeclared);
    // The node after a revision's run, when passing the run already found it.
    FileNodeList::Peeked peeked;
    for (;;) {
        if (records) {
            // The scan starts where the list stands: a node found past a
            // run is offered again.
            peeked.header = 0;
            bool metSoFar = false;
            if (list->PassInPlace(taker, FileNodeIDs::RevisionManifestEndFND,
                                  FileNodeIDs::GlobalIdTableStart2FND, FileNodeIDs::GlobalIdTableStartFNDX,
                                  metSoFar)) {
                // The run goes on past what was offered.
                const bool met = list->SkipThrough(FileNodeIDs::RevisionManifestEndFND,
                                                   FileNodeIDs::GlobalIdTableStart2FND,
                                                   FileNodeIDs::GlobalIdTableStartFNDX);
                endRecord(metSoFar || met);
                continue;
            }
        }
        // Starts and role declarations are most of what the list holds
        // besides the revisions' own nodes: where the bytes are in memory
        // they are read where they lie, without making a node.
        ListEntry entry;
        std::shared_ptr<FileNode> node;
        uint64_t position = peeked.position;
        const unsigned char* body = peeked.body;
        size_t available = peeked.available;
        const uint32_t header = peeked.header ? peeked.header : list->PeekNext(position, body, available);
        peeked.header = 0;
        if (header && entryFromBytes(header, position, body, available, entry)) {
            list->SkipPeeked(header);
        } else {
            node = list->ReadNext(FileNodeList::ModeFull, false);
            if (!node) break;
            entryFromNode(*node, entry);
        }

        if (entry.kind == ListEntry::Start && records) {
            const FileNodeListMark mark = list->GetMark();
            beginRecord(entry.rid, entry.ridDependent, entry.context, entry.role, entry.encrypted,
                        mark.fragment.get(), mark.count, mark.readPosition);
            endRecord(list->SkipThrough(FileNodeIDs::RevisionManifestEndFND,
                                        FileNodeIDs::GlobalIdTableStart2FND,
                                        FileNodeIDs::GlobalIdTableStartFNDX));
            continue;
        }
        if (entry.kind == ListEntry::Start) {
            auto revision = std::allocate_shared<RevisionManifestExisting>(allocator, entry.rid, nullptr,
                                                                           entry.encrypted);
            revision->SetGitSource(gitSource);
            revision->SetRoleAndContext(RoleAndContext(entry.context, static_cast<int>(entry.role)));
            // Only a revision read before can be a base, so chains read from
            // a file always lead to earlier revisions and cannot loop.
            // A list read before may still hold the base as a record.
            const size_t base = findRid(entry.ridDependent);
            revision->SetRevDependent(base != kNoRevision ? revisionAt(base) : nullptr);
            (*onRevision)(*revision, *list);
            if (revision->DeclaresGIT()) gitSource = revision;
            _appendRevision(revision, false);
            continue;
        }
        if (entry.kind == ListEntry::Role) {
            roleDeclared(entry);
            continue;
        }
        onOther(*node);
    }
    // Numbered after everything made so far, in list order; whatever is
    // made later numbers after them.
    if (records) records->firstSequence = reserve_revision_sequences(records->list.size());
}

void RevisionManifestList::Insert(std::shared_ptr<RevisionManifest> revision, bool findBase) {
    if (findRid(revision->GetRid()) != kNoRevision)
        throw std::runtime_error("RevisionManifestList already contains this revision.");
    std::shared_ptr<RevisionManifest> base;
    if (revision->GetRidDependent() != UUIDex::Empty()) {
        const size_t found = findRid(revision->GetRidDependent());
        if (found == kNoRevision) throw std::runtime_error("Couldn't find base revision");
        base = revisionAt(found);
    } else if (findBase) {
        const auto& value = revision->GetRoleAndContext();
        base = GenericBranch(value.role, value.context).FindRoot(*this);
    }
    if (base) revision->SetRevDependent(base);
    _appendRevision(std::move(revision), true);
}

void RevisionManifestList::Insert(const RoleAndContextOverride& value) {
    if (findRid(value.rid) == kNoRevision)
        throw std::runtime_error("Unable to find revision to override role and context.");
    overrides_.push_back(value);
    newOverrides_.push_back(value);
}

void RevisionManifestList::Write() {
    if (newRevisions_.empty()) return;
    writeInTransaction([] {});
}

void RevisionManifestList::writeInTransaction(const std::function<void()>& first) {
    try {
        TransactionLogger logger(stream_);
        first();
        if (newRevisions_.empty()) return;
        if (!reference_ || is_bad(reference_->GetFndChunkRef()))
            throw std::runtime_error("Revision manifest list reference is empty");
        auto list = stream_.fileNodeList(reference_->GetFndChunkRef(), false, false);
        for (const auto& revision : newRevisions_) {
            if (revision->HasRevDependent()) {
                if (auto base = revision->GetRevDependent())
                    revision->SetEncryptionData(base->GetEncryptionData());
            } else if (auto context = stream_.securityContext()) {
                revision->SetEncryptionData(context->GetEncryptionData());
            }
        }
        // Every revision's content first, then all their nodes: the nodes
        // then lie together, in few fragments, rather than one revision's
        // among the content of the next.
        for (const auto& revision : newRevisions_) revision->WriteContent(stream_);
        for (const auto& revision : newRevisions_) {
            const UUIDex oldRid = revision->GetRid();
            revision->Write(stream_, *list);
            for (const auto& value : revision->GetRoleAndContextOverrides())
                revision_manifest_list_write_override(stream_, *list, *this,
                                                      RoleAndContextOverride(revision->GetRid(), value));
            _update_rid_if_needed(*this, revision, oldRid);
        }
        for (const auto& value : newOverrides_)
            revision_manifest_list_write_override(stream_, *list, *this, value);
    } catch (...) {
        // Nothing of the transaction reached the file's count of nodes: what
        // the revisions wrote is to be written again, whole.
        for (const auto& revision : newRevisions_) revision->WriteSettled(false);
        throw;
    }
    for (const auto& revision : newRevisions_) revision->WriteSettled(true);
    newRevisions_.clear();
    newOverrides_.clear();
}

std::shared_ptr<RevisionManifestList> RevisionManifestList::Overwrite(
    const std::map<UUIDex, std::shared_ptr<RevisionManifest>>& replacements) const {
    auto result = std::make_shared<RevisionManifestListOverwrite>(stream_, osid_);
    std::vector<std::shared_ptr<RevisionManifest>> collected;
    for (const auto& revision : GetRevisions()) {
        auto it = replacements.find(revision->GetRid());
        if (it == replacements.end())
            collected.push_back(revision->Copy(false));
        else if (it->second && it->second->GetRid() == it->first)
            collected.push_back(it->second);
    }
    std::set<UUIDex> inserted;
    std::vector<bool> done(collected.size(), false);
    size_t remaining = collected.size();
    for (bool progress = true; progress && remaining > 0;) {
        progress = false;
        for (size_t i = 0; i < collected.size(); ++i) {
            if (done[i]) continue;
            const auto& dependent = collected[i]->GetRidDependent();
            if (dependent != UUIDex::Empty() && !inserted.count(dependent)) continue;
            result->Insert(collected[i], false);
            inserted.insert(collected[i]->GetRid());
            done[i] = true;
            --remaining;
            progress = true;
        }
    }
    if (remaining > 0) throw std::runtime_error("Unable to override revisions: cycle");
    return result;
}

std::shared_ptr<ISecurityContext> RevisionManifestList::GetSecurityContext() const {
    return stream_.securityContext();
}

std::shared_ptr<EncryptionData> RevisionManifestList::GetEncryptionData() const {
    auto context = GetSecurityContext();
    return context ? context->GetEncryptionData() : nullptr;
}

std::shared_ptr<RevisionManifest> RevisionManifestList::GetRevisionById(const UUIDex& rid) const {
    const size_t found = findRid(rid);
    return found != kNoRevision ? revisionAt(found) : nullptr;
}

std::shared_ptr<RevisionManifest> RevisionManifestList::GetLatestRevision() {
    std::shared_ptr<RevisionManifest> latest;
    for (const auto& revision : GetRevisions())
        if (revision->GetRoleAndContext() == RoleAndContext::Default) latest = revision;
    if (!latest) {
        for (const auto& revision : revisions_)
            if (revision->HadRoleAndContext(RoleAndContext::DefaultRole, RoleAndContext::DefaultContext))
                latest = revision;
    }
    if (latest)
        for (unsigned role : {1u, 2u, 4u}) FixRootRefs(latest, role);
    return latest;
}

std::shared_ptr<RevisionManifest> RevisionManifestList::GetLatestRevision(const UUIDex& context) {
    std::shared_ptr<RevisionManifest> latest;
    for (const auto& revision : GetRevisions())
        if (revision->HasContext(context)) latest = revision;
    if (latest)
        for (unsigned role : {1u, 2u, 4u}) FixRootRefs(latest, role);
    return latest;
}

void RevisionManifestList::FixRootRefs(std::shared_ptr<RevisionManifest> revision,
                                       const unsigned int& rootRole) {
    if (!revision) return;
    const int role = static_cast<int>(rootRole);
    for (const auto& reference : revision->GetRootObjectReferences())
        if (reference.role == role) return;
    std::unique_ptr<RootReference> found;
    walk_revisions(revision->GetRevDependent(), [&](std::shared_ptr<RevisionManifest> base, bool& stop) {
        for (const auto& reference : base->GetRootObjectReferences()) {
            if (reference.role == role) {
                found = std::make_unique<RootReference>(reference);
                stop = true;
                return;
            }
        }
    });
    if (found) revision->AddRootReference(*found);
}

// ---------------------------------------------------------------- RevisionManifestListNew

RevisionManifestListNew::RevisionManifestListNew(StreamOS& stream, bool root, const UUIDex& osid)
    : RevisionManifestList(stream, osid), root_(root) {}

RevisionManifestListNew::~RevisionManifestListNew() = default;

void RevisionManifestListNew::Write() {
    writeInTransaction([this] {
        if (IsRoot() && !has_root(stream_)) stream_.rootFN()->WriteRootOSRef(stream_, osid_);
        auto osReference = object_space_write_new_ref(stream_, osid_);
        osid_ = osReference->gosid;
        reference_ = _write_new(stream_, osid_);
    });
}

// ---------------------------------------------------------------- RevisionManifestListOverwrite

RevisionManifestListOverwrite::RevisionManifestListOverwrite(StreamOS& stream, const UUIDex& osid)
    : RevisionManifestList(stream, osid) {}

RevisionManifestListOverwrite::~RevisionManifestListOverwrite() = default;

void RevisionManifestListOverwrite::Write() {
    writeInTransaction([this] { reference_ = _write_new(stream_, osid_); });
}

// ---------------------------------------------------------------- free functions

std::shared_ptr<RevisionManifestList> read(StreamOS& stream,
                                           std::shared_ptr<RevisionManifestListReferenceFND> reference) {
    auto list = std::make_shared<RevisionManifestList>(stream);
    list->Read(std::move(reference));
    return list;
}

std::shared_ptr<RevisionManifestList> read_stub(StreamOS& stream,
                                                std::shared_ptr<RevisionManifestListReferenceFND> reference) {
    auto list = std::make_shared<RevisionManifestList>(stream);
    list->ReadStub(std::move(reference));
    return list;
}

std::shared_ptr<RevisionManifestListReferenceFND> _read_rml_ref(StreamOS& stream, const UUIDex& osid,
                                                                std::string& error) {
    auto osReference = find_os_ref(stream, osid);
    if (is_bad(osReference->GetFndChunkRef())) {
        error = "Empty reference to object space " + idText(osid);
        return nullptr;
    }
    auto reference = ObjectSpaceManifestList().Read(stream, osReference);
    if (!reference) {
        error = "Revision manifest list was not found in Object Space [" + idText(osid) + "]";
        return nullptr;
    }
    return reference;
}

std::shared_ptr<RevisionManifestListReferenceFND> read_rml_ref(StreamOS& stream, const UUIDex& osid) {
    std::string error;
    auto reference = _read_rml_ref(stream, osid, error);
    if (!reference) throw std::runtime_error(error);
    return reference;
}

std::shared_ptr<RevisionManifestListReferenceFND> read_rml_ref_try(StreamOS& stream, const UUIDex& osid) {
    std::string error;
    return _read_rml_ref(stream, osid, error);
}

std::shared_ptr<RevisionManifestList> read_rml(StreamOS& stream, const UUIDex& osid) {
    return read(stream, read_rml_ref(stream, osid));
}

std::shared_ptr<RevisionManifestList> read_stub_rml(StreamOS& stream, const UUIDex& osid) {
    return read_stub(stream, read_rml_ref(stream, osid));
}

std::shared_ptr<RevisionManifestList> read_rml_try(StreamOS& stream, const UUIDex& osid) {
    auto reference = read_rml_ref_try(stream, osid);
    return reference ? read(stream, reference) : nullptr;
}

std::shared_ptr<RevisionManifestList> read_stub_rml_try(StreamOS& stream, const UUIDex& osid) {
    auto reference = read_rml_ref_try(stream, osid);
    return reference ? read_stub(stream, reference) : nullptr;
}

std::vector<std::shared_ptr<RevisionManifestListReferenceFND>> read_rml_all_refs(StreamOS& stream,
                                                                                 const UUIDex& osid) {
    return ObjectSpaceManifestList().ReadAll(stream, find_os_ref(stream, osid));
}

void write_new(StreamOS& stream, const RevisionManifestListReferenceFND& reference, const UUIDex& osid) {
    auto list = stream.fileNodeList(reference.GetFndChunkRef(), true, false);
    RevisionManifestListStartFND start(osid);
    list->WriteNext(&start);
}

std::shared_ptr<RevisionManifestListReferenceFND> _write_new(StreamOS& stream, const UUIDex& osid) {
    auto reference = std::make_shared<RevisionManifestListReferenceFND>();
    reference->SetFndChunkRef(stream.GetNextEmptyChunk());
    auto osReference = find_osref(*stream.rootFN(), osid);
    if (!osReference) throw std::runtime_error("Object Space [" + idText(osid) + "] was not found");
    ObjectSpaceManifestList().WriteAddRevMan(reference, osReference, stream);
    write_new(stream, *reference, osReference->gosid);
    return reference;
}

std::shared_ptr<RevisionManifestList> write_new_rml(StreamOS& stream, const UUIDex& osid) {
    return read(stream, _write_new(stream, osid));
}

std::shared_ptr<RevisionManifest> find_revision(const RevisionManifestList& list, const UUIDex& rid) {
    return list.GetRevisionById(rid);
}

std::shared_ptr<RevisionManifest> find_revision(const RevisionManifestList* list, const UUIDex& rid) {
    return list ? find_revision(*list, rid) : nullptr;
}

std::shared_ptr<RevisionManifest> find_revision(const std::shared_ptr<RevisionManifestList>& list,
                                                const UUIDex& rid) {
    return find_revision(list.get(), rid);
}

std::vector<std::shared_ptr<RevisionManifest>> find_root_revisions(const RevisionManifestList& list) {
    // One sorted vector of the bases instead of a node per base.
    std::vector<const RevisionManifest*> based;
    based.reserve(list.GetRevisions().size());
    for (const auto& revision : list.GetRevisions())
        if (const RevisionManifest* base = revision->RevDependentPointer()) based.push_back(base);
    std::sort(based.begin(), based.end());
    std::vector<std::shared_ptr<RevisionManifest>> heads;
    for (const auto& revision : list.GetRevisions())
        if (!std::binary_search(based.begin(), based.end(), revision.get())) heads.push_back(revision);
    return heads;
}

RevisionManifest::ObjectGroup find_og(StreamOS&, const RevisionManifestList& list, const UUIDex& groupId) {
    for (const auto& revision : list.GetRevisions())
        for (const auto& group : revision->GetObjectGroups())
            if (group.id == groupId) return group;
    return RevisionManifest::ObjectGroup();
}

RevisionManifest::ObjectGroup read_og(StreamOS& stream, const UUIDex& osid, const UUIDex& groupId) {
    for (const auto& listReference : read_rml_all_refs(stream, osid)) {
        if (!listReference || is_bad(listReference->GetFndChunkRef())) continue;
        const auto& chunk = listReference->GetFndChunkRef();

        // A group's objects are encrypted when the revision that references
        // it is: the key comes from the revision's key node, else from its
        // base, as when the revisions are read.
        std::map<UUIDex, std::shared_ptr<EncryptionData>> keys;
        UUIDex revision;
        std::shared_ptr<EncryptionData> key;
        std::shared_ptr<ObjectGroupListReferenceFND> found;
        std::shared_ptr<EncryptionData> foundKey;
        const auto enterRevision = [&](const UUIDex& rid, const UUIDex& ridDependent) {
            revision = rid;
            const auto base = keys.find(ridDependent);
            key = base != keys.end() ? base->second : nullptr;
            keys[rid] = key;
        };
        walk_file_nodes(
            stream, std::make_shared<FileNodeChunkReference>(chunk->GetPosition(), chunk->GetSize()),
            [&](const FileNodeRef& ref) {
                FileNode* node = ref.node.get();
                if (auto* start6 = dynamic_cast<RevisionManifestStart6FND*>(node)) {
                    enterRevision(start6->rid, start6->ridDependent);
                } else if (auto* start7 = dynamic_cast<RevisionManifestStart7FND*>(node)) {
                    enterRevision(start7->base.rid, start7->base.ridDependent);
                } else if (auto* start4 = dynamic_cast<RevisionManifestStart4FND*>(node)) {
                    enterRevision(start4->rid, start4->ridDependent);
                } else if (auto* keyNode = dynamic_cast<ObjectDataEncryptionKeyV2FNDX*>(node)) {
                    key = keyNode->ReadEncryptionData(stream);
                    keys[revision] = key;
                } else if (auto group = std::dynamic_pointer_cast<ObjectGroupListReferenceFND>(ref.node)) {
                    if (group->ObjectGroupID != groupId) return;
                    found = group;
                    foundKey = key;
                }
            });
        if (!found) continue;
        ObjectGroupList groupList;
        groupList.SetEncryptionData(foundKey);
        groupList.Read(stream, found);
        return RevisionManifest::ObjectGroup(found, groupList.GetObjectGroup().GetObjects(),
                                             std::shared_ptr<ObjectInfoDependencyOverrideData>());
    }
    return RevisionManifest::ObjectGroup();
}

void copy(StreamOS& source, StreamOS& destination, const UUIDex& osid) {
    const auto list = read_rml(source, osid);
    const UUIDex id = osid == UUIDex::Empty() ? root_osid(source) : osid;
    // A second object space of the same identifier would hide one of the
    // two from every lookup.
    if (object_space_exists(destination, id))
        throw std::runtime_error("Object space already exists in the destination");
    auto target = object_space_write_new(destination, id);
    for (const auto& revision : list->GetRevisions()) {
        auto copied = revision->Copy(true);
        target->Insert(copied, false);
        // Each copied revision carries the counts its own object graph
        // implies, also where the source's were wrong.
        ref_counts_fix(copied);
    }
    TransactionLogger logger(destination);
    target->Write();
}

void revision_manifest_list_write_override(StreamOS&, FileNodeList& list, RevisionManifestList&,
                                           const RoleAndContextOverride& value) {
    if (value.roleAndContext.context == RoleAndContext::DefaultContext) {
        RevisionRoleDeclarationFND node;
        node.rid = value.rid;
        node.RevisionRole = static_cast<uint32_t>(value.roleAndContext.role);
        list.WriteNext(&node);
    } else {
        RevisionRoleAndContextDeclarationFND node;
        node.base.rid = value.rid;
        node.base.RevisionRole = static_cast<uint32_t>(value.roleAndContext.role);
        node.gctxid = value.roleAndContext.context;
        list.WriteNext(&node);
    }
}

void revision_manifest_list_write_revision_overrides(StreamOS& stream, FileNodeList& list,
                                                     RevisionManifestList& rml,
                                                     const RevisionManifest& revision) {
    for (const auto& value : revision.GetRoleAndContextOverrides())
        revision_manifest_list_write_override(stream, list, rml,
                                              RoleAndContextOverride(revision.GetRid(), value));
}

void _update_rid_if_needed(RevisionManifestList& list, std::shared_ptr<RevisionManifest> revision,
                           const UUIDex& oldRid) {
    if (oldRid == revision->GetRid()) return;
    for (const auto& other : list.GetRevisions()) other->UpdRidDependent(revision, oldRid);
}

}  // namespace Korvanth::MSONESTORE
