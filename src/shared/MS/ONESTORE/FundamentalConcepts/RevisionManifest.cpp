#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroup.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionSequence.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/utils/Log.h"
#include "shared/utils/ReserveMore.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

namespace {
const char* const kProject = "re_vivuzodo_zid";
const char* const kRoleUndefined = "Revision Role and Context should be defined";

std::string hexLower(uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}
}  // namespace

// ---------------------------------------------------------------- value types

const int RoleAndContext::DefaultRole = 1;
const int RoleAndContext::VersionRole = 4;
const UUIDex RoleAndContext::DefaultContext = UUIDex();
const UUIDex RoleAndContext::VersionHistoryContext =
    UUIDex(UUID::Parse("7111497f-1b6b-4209-9491-c98b04cf4c5a"), 1);
const RoleAndContext RoleAndContext::Undefined = RoleAndContext(UUIDex(), 0);
const RoleAndContext RoleAndContext::Default = RoleAndContext(UUIDex(), 1);
const RoleAndContext RoleAndContext::DefaultVersioning = RoleAndContext(UUIDex(), 4);
const RoleAndContext RoleAndContext::VersionHistory =
    RoleAndContext(UUIDex(UUID::Parse("7111497f-1b6b-4209-9491-c98b04cf4c5a"), 1), 1);

RoleAndContext::RoleAndContext() = default;
RoleAndContext::RoleAndContext(UUIDex context, int role) : role(role), context(context) {}

const RoleAndContextOverride RoleAndContextOverride::Undefined =
    RoleAndContextOverride(UUIDex(), UUIDex(), 0);

RoleAndContextOverride::RoleAndContextOverride(const UUIDex& rid, const RoleAndContext& value)
    : rid(rid), roleAndContext(value) {}
RoleAndContextOverride::RoleAndContextOverride(const UUIDex& rid, const UUIDex& context, int role)
    : rid(rid), roleAndContext(context, role) {}

RevisionManifest::ObjectGroup::ObjectGroup(const UUIDex& id) : id(id) {}

RevisionManifest::ObjectGroup::ObjectGroup(std::shared_ptr<ObjectGroupListReferenceFND> reference,
                                           const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                                           std::shared_ptr<ObjectInfoDependencyOverrideData> data)
    : id(reference ? reference->ObjectGroupID : UUIDex()), reference(std::move(reference)), objects(objects) {
    if (data) overrides.push_back(std::move(data));
}

RevisionManifest::ObjectGroup::ObjectGroup(
    std::shared_ptr<ObjectGroupListReferenceFND> reference,
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
    const std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data)
    : id(reference ? reference->ObjectGroupID : UUIDex()),
      reference(std::move(reference)),
      overrides(data),
      objects(objects) {}

// ---------------------------------------------------------------- RevisionManifest

RevisionManifest::RevisionManifest() = default;

RevisionManifest::RevisionManifest(std::shared_ptr<EncryptionData> encryptionData)
    : encryptionData_(std::move(encryptionData)) {}

namespace {

// Revisions own the revisions they build on (and, while unread, the one whose
// table they use): a revision that loses its last owner would destroy a long
// chain of them by recursion. They are let go from one queue instead: a
// revision destroyed while the queue runs adds what it owned to it.
thread_local std::vector<std::shared_ptr<RevisionManifest>>* releasing = nullptr;

void release(std::shared_ptr<RevisionManifest> revision) {
    // A revision someone else still holds is not destroyed here: nothing
    // to queue (a list lets its revisions go newest first, so that is the
    // common case).
    if (!revision || revision.use_count() > 1) return;
    if (releasing) {
        releasing->push_back(std::move(revision));
        return;
    }
    std::vector<std::shared_ptr<RevisionManifest>> queue;
    queue.push_back(std::move(revision));
    releasing = &queue;
    while (!queue.empty()) {
        std::shared_ptr<RevisionManifest> next = std::move(queue.back());
        queue.pop_back();
        next.reset();
    }
    releasing = nullptr;
}

}  // namespace

RevisionManifest::~RevisionManifest() {
    release(std::move(revDependent_));
}

void RevisionManifest::SetRidDependent(const UUIDex& rid) {
    ridDependent_ = rid;
    if (revDependent_ && revDependent_->GetRid() != rid) revDependent_.reset();
    if (rid == UUIDex::Empty()) revDependent_.reset();
}

void RevisionManifest::SetRevDependent(std::shared_ptr<RevisionManifest> base) {
    revDependent_ = std::move(base);
    ridDependent_ = revDependent_ ? revDependent_->GetRid() : UUIDex();
}

void RevisionManifest::UpdRidDependent(std::shared_ptr<RevisionManifest> revision, const UUIDex& oldRid) {
    if (!revision) return;
    if (ridDependent_ != oldRid || revision->GetRid() == oldRid) return;
    if (revDependent_ && revDependent_ != revision) return;
    ridDependent_ = revision->GetRid();
}

bool RevisionManifest::HasRole(int role) const {
    return roleAndContext_.role == role;
}
bool RevisionManifest::HasContext(const UUIDex& context) const {
    return roleAndContext_.context == context;
}
bool RevisionManifest::HasRoleAndContext(int role, const UUIDex& context) const {
    return HasRole(role) && HasContext(context);
}
bool RevisionManifest::HadRole(int role) const {
    for (const auto& value : roleAndContextHistory_)
        if (value.role == role) return true;
    return false;
}
bool RevisionManifest::HadRoleAndContext(int role, const UUIDex& context) const {
    for (const auto& value : roleAndContextHistory_)
        if (value.role == role && value.context == context) return true;
    return false;
}

void RevisionManifest::WriteContent(StreamOS&) {}

void RevisionManifest::WriteSettled(bool) {}

void RevisionManifest::SetRoleAndContext(RoleAndContext value) {
    if (value.role == RoleAndContext::Undefined.role) throw std::runtime_error(kRoleUndefined);
    roleAndContext_ = value;
    roleAndContextOriginal_ = value;
}

void RevisionManifest::OverrideRoleAndContext(RoleAndContext value) {
    if (value == RoleAndContext::Undefined) return;
    if (value.role == RoleAndContext::Undefined.role)
        throw std::runtime_error("Revision Role and Context should be defined when overriding");
    roleAndContextOverrides_.push_back(value);
    roleAndContextHistory_.push_back(roleAndContext_);
    roleAndContext_ = value;
}

void RevisionManifest::SetEncryptionData(std::shared_ptr<EncryptionData> data) {
    encryptionData_ = std::move(data);
}

RevisionManifest::Index& RevisionManifest::index() {
    return index_;
}

namespace {

// The slot of `key` in a flat table of positions + 1 whose keys `keyAt`
// gives, or the free slot where it would go.
template <class KeyAt>
size_t findSlot(const std::vector<uint32_t>& slots, const UUIDex& key, const KeyAt& keyAt) {
    const size_t mask = slots.size() - 1;
    for (size_t slot = std::hash<UUIDex>{}(key)&mask;; slot = (slot + 1) & mask) {
        const uint32_t entry = slots[slot];
        if (entry == 0 || keyAt(entry - 1) == key) return slot;
    }
}

// Makes the table at least `size` slots (a power of two) and enters again
// what it held.
template <class KeyAt>
void growSlots(std::vector<uint32_t>& slots, size_t size, const KeyAt& keyAt) {
    if (size <= slots.size()) return;
    std::vector<uint32_t> grown(size, 0);
    const size_t mask = size - 1;
    for (const uint32_t entry : slots) {
        if (entry == 0) continue;
        size_t slot = std::hash<UUIDex>{}(keyAt(entry - 1)) & mask;
        while (grown[slot] != 0) slot = (slot + 1) & mask;
        grown[slot] = entry;
    }
    slots.swap(grown);
}

// Slots for `count` keys at most half full.
size_t slotsFor(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    return size;
}

// Puts `value` in `values` under its key: replaces the one of the same key,
// or appends it and enters its position.
template <class T, class KeyAt>
void insertOrReplace(std::vector<uint32_t>& slots, size_t& count, std::vector<T>& values, const UUIDex& key,
                     const T& value, const KeyAt& keyAt) {
    if (values.size() >= UINT32_MAX) throw std::runtime_error("Revision holds too many objects");
    growSlots(slots, slotsFor(count + 1), keyAt);
    const size_t slot = findSlot(slots, key, keyAt);
    if (slots[slot] != 0) {
        values[slots[slot] - 1] = value;
        return;
    }
    values.push_back(value);
    slots[slot] = static_cast<uint32_t>(values.size());
    ++count;
}

}  // namespace

void RevisionManifest::reserveObjects(size_t count) {
    Index& table = index();
    reserveMore(objects_, count);
    growSlots(table.objects, slotsFor(table.objectCount + count),
              [this](size_t at) -> const UUIDex& { return objects_[at]->GetOID(); });
}

void RevisionManifest::_insertOrReplaceObject(const std::shared_ptr<ObjectSpaceObject>& object) {
    if (!object) return;
    Index& table = index();
    insertOrReplace(table.objects, table.objectCount, objects_, object->GetOID(), object,
                    [this](size_t at) -> const UUIDex& { return objects_[at]->GetOID(); });
}

void RevisionManifest::_insertOrReplaceOverride(const DependencyOverride& value) {
    Index& table = index();
    insertOrReplace(table.overrides, table.overrideCount, dependencyOverrides_, value.oid, value,
                    [this](size_t at) -> const UUIDex& { return dependencyOverrides_[at].oid; });
}

void RevisionManifest::AddObject(std::shared_ptr<ObjectSpaceObject> object) {
    Materialize();
    _insertOrReplaceObject(object);
}

void RevisionManifest::AddDependencyOverride(const DependencyOverride& value) {
    Materialize();
    _insertOrReplaceOverride(value);
}

void RevisionManifest::AddRootReference(const RootReference& value) {
    rootReferences_.push_back(value);
}

void RevisionManifest::AddObjectGroup(const ObjectGroup& group) {
    Materialize();
    _addObjectGroup(ObjectGroup(group));
}

void RevisionManifest::_addObjectGroup(ObjectGroup&& group) {
    objectGroups_.push_back(std::move(group));
    const ObjectGroup& added = objectGroups_.back();
    reserveObjects(added.objects.size());
    // The table has room for all of them now: each goes straight in.
    Index& table = index();
    const auto keyAt = [this](size_t at) -> const UUIDex& { return objects_[at]->GetOID(); };
    for (const auto& object : added.objects) {
        if (!object) continue;
        if (objects_.size() >= UINT32_MAX) throw std::runtime_error("Revision holds too many objects");
        const size_t slot = findSlot(table.objects, object->GetOID(), keyAt);
        if (table.objects[slot] != 0) {
            objects_[table.objects[slot] - 1] = object;
            continue;
        }
        objects_.push_back(object);
        table.objects[slot] = static_cast<uint32_t>(objects_.size());
        ++table.objectCount;
    }
    _addOverrides(added.overrides);
}

void RevisionManifest::_addOverrides(
    const std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data) {
    size_t count = 0;
    for (const auto& item : data)
        if (item) count += item->overrides8.size() + item->overrides32.size();
    if (count == 0) return;
    // Room for all of them first: each then goes straight in.
    Index& table = index();
    reserveMore(dependencyOverrides_, count);
    growSlots(table.overrides, slotsFor(table.overrideCount + count),
              [this](size_t at) -> const UUIDex& { return dependencyOverrides_[at].oid; });
    for (const auto& item : data) {
        if (!item) continue;
        for (const auto& entry : item->overrides8)
            _insertOrReplaceOverride(DependencyOverride(entry.guid, entry.cRef));
        for (const auto& entry : item->overrides32)
            _insertOrReplaceOverride(DependencyOverride(entry.guid, entry.cRef));
    }
}

std::list<UUID> RevisionManifest::FindEmbeddedList() const {
    std::list<UUID> result;
    for (const auto& object : GetObjects()) {
        if (!object->GetJCID().GetIsFileData()) continue;
        const auto& properties = object->GetAdditionalProperties();
        auto it = properties.find("EmbeddedFile");
        if (it == properties.end()) continue;
        String text{CharBuffer<Encoding::UTF16LE>(it->second)};
        result.push_back(UUID::Parse(text.toUTF8()));
    }
    return result;
}

// ---------------------------------------------------------------- RevisionManifestExisting

RevisionManifestExisting::RevisionManifestExisting(const UUIDex& rid,
                                                   std::shared_ptr<GlobalIdentificationTable> baseGit,
                                                   bool encrypted)
    : encrypted_(encrypted), baseGit_(std::move(baseGit)) {
    rid_ = rid;
    mutable_ = true;
}

void RevisionManifestExisting::JoinLateReads(const std::shared_ptr<LateReads>& late) {
    if (late_ || !late) return;
    late_ = late;
    lateSlot_ = late->revisions_.size();
    late->revisions_.push_back(this);
}

void RevisionManifestExisting::DeferWith(StreamOS& stream) {
    // Late reads joined from a list are registered by the list; a revision
    // read on its own registers its own.
    if (late_) return;
    JoinLateReads(std::make_shared<LateReads>());
    stream.Defer(late_);
}

bool RevisionManifestExisting::Abandoned() const {
    return late_ && late_->Abandoned();
}

void RevisionManifestExisting::LateReads::Settle() {
    std::exception_ptr failure;
    // A revision read here may let go of others, which then leave their
    // slots empty: the vector itself does not change.
    for (size_t i = 0; i < revisions_.size(); ++i) {
        RevisionManifestExisting* revision = revisions_[i];
        if (!revision) continue;
        try {
            revision->Materialize();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

RevisionManifestExisting::~RevisionManifestExisting() {
    if (late_) late_->revisions_[lateSlot_] = nullptr;
    release(std::move(gitSource_));
}

void RevisionManifestExisting::SetEncryptionData(std::shared_ptr<EncryptionData> data) {
    MaterializeContent();
    RevisionManifest::SetEncryptionData(std::move(data));
}

void RevisionManifestExisting::AddRootReference(const RootReference& value) {
    MaterializeContent();
    RevisionManifest::AddRootReference(value);
}

void RevisionManifestExisting::SetGitSource(std::shared_ptr<RevisionManifestExisting> source) {
    if (!source) return;
    // A source whose nodes are read already hands over its table now.
    if (!source->contentDeferred_)
        baseGit_ = source->git_;
    else
        gitSource_ = std::move(source);
}

namespace {
std::atomic<uint64_t> nextSequence{0};
}  // namespace

uint64_t RevisionManifestExisting::NextSequence() {
    return ++nextSequence;
}

uint64_t reserve_revision_sequences(uint64_t count) {
    return nextSequence.fetch_add(count) + 1;
}

void RevisionManifestExisting::Skim(StreamOS& stream, FileNodeList& list) {
    FileNodeListMark mark = list.GetMark();
    const bool declaresGit =
        list.SkipThrough(FileNodeIDs::RevisionManifestEndFND, FileNodeIDs::GlobalIdTableStart2FND,
                         FileNodeIDs::GlobalIdTableStartFNDX);
    SetSkimmed(stream, std::move(mark), declaresGit, NextSequence());
}

void RevisionManifestExisting::SetSkimmed(StreamOS& stream, FileNodeListMark mark, bool declaresGit,
                                          uint64_t sequence) {
    skimmed_ = std::move(mark);
    skimmedGit_ = declaresGit;
    sequence_ = sequence;
    stream_ = &stream;
    DeferWith(stream);
    contentDeferred_ = true;
    deferred_ = true;
}

void RevisionManifestExisting::MaterializeContentNow() {
    if (Abandoned())
        throw StoreError("The object groups of a revision could not be read before its store closed");
    // What this revision's nodes need of earlier revisions (the key of its
    // base, the table it resolves through) is read first, oldest first, in
    // a loop rather than by recursion: those revisions may depend on
    // earlier ones in turn, as far back as the list goes.
    std::vector<RevisionManifestExisting*> order;
    {
        // Each is gathered once (a chain's revisions depend on one another
        // along more than one way), and none stays marked, whatever happens.
        struct Marks {
            std::vector<RevisionManifestExisting*>& marked;
            ~Marks() {
                for (RevisionManifestExisting* revision : marked) revision->gathered_ = false;
            }
        } marks{order};
        // Chains are mostly short: room for one is made at once.
        order.reserve(16);
        std::vector<RevisionManifestExisting*> stack;
        stack.reserve(32);
        stack.push_back(this);
        while (!stack.empty()) {
            RevisionManifestExisting* revision = stack.back();
            stack.pop_back();
            if (!revision || !revision->contentDeferred_ || revision->gathered_) continue;
            order.push_back(revision);
            revision->gathered_ = true;
            stack.push_back(dynamic_cast<RevisionManifestExisting*>(revision->revDependent_.get()));
            stack.push_back(revision->gitSource_.get());
        }
    }
    std::sort(order.begin(), order.end(),
              [](const RevisionManifestExisting* a, const RevisionManifestExisting* b) {
                  return a->sequence_ < b->sequence_;
              });
    for (RevisionManifestExisting* revision : order)
        if (revision->contentDeferred_) revision->ReadSkimmed();
}

void RevisionManifestExisting::ReadSkimmed() {
    if (Abandoned())
        throw StoreError("The object groups of a revision could not be read before its store closed");
    std::shared_ptr<RevisionManifestExisting> source = gitSource_;
    if (source) {
        source->MaterializeContent();
        baseGit_ = source->git_;
    }
    // Read may throw: the revision is then read again from the start on the
    // next call, as an eager read of it would fail again.
    FileNodeList list(*stream_, skimmed_);
    list.SetGIT(baseGit_);
    // Read leaves its object group lists for later, and says so itself.
    contentDeferred_ = false;
    deferred_ = false;
    try {
        Read(*stream_, list);
    } catch (...) {
        contentDeferred_ = true;
        deferred_ = true;
        rootReferences_.clear();
        git_.reset();
        throw;
    }
    gitSource_.reset();
    skimmed_ = FileNodeListMark();
}

void RevisionManifestExisting::Read(StreamOS& stream, FileNodeList& list) {
    // A dependent revision of a protected chain carries no key node of its
    // own: it encrypts with its base's key. Take it over before anything is
    // read, so that a revision holding only its end node and the objects
    // declared directly in it are never read as plain data.
    if (!encryptionData_ && revDependent_) SetEncryptionData(revDependent_->GetEncryptionData());

    const bool tocForm = stream.header()->fileVersion() == FileVersion2007;
    UUIDex dataSignatureGroup;
    std::vector<ObjectGroup> pending;
    bool previousWasGroupNode = false;
    bool takenInPlace = false;
    const auto addGroupReference = [&](std::shared_ptr<ObjectGroupListReferenceFND> reference) {
        if (git_)
            KLOG(kProject, 1) << "global identification table sequence of FileNode structures MUST NOT be "
                                 "followed by any object group sequences of FileNode structures."
                              << EndL;
        pending.emplace_back(std::move(reference), std::vector<std::shared_ptr<ObjectSpaceObject>>(),
                             std::shared_ptr<ObjectInfoDependencyOverrideData>());
    };

    // The next node to handle as a node (null at the revision's end). The
    // nodes a revision is nearly always made of (its object group
    // references, its roots and its end) are taken where they lie instead,
    // and its count overrides made from where they lie, when the store is in
    // memory and they are plain and whole; the loop below does with any
    // other node what it did before.
    const auto next = [&]() -> std::shared_ptr<FileNode> {
        for (;;) {
            uint64_t position = 0;
            const unsigned char* body = nullptr;
            size_t available = 0;
            const uint32_t header = list.PeekNext(position, body, available);
            if (header == 0) return list.ReadNext(FileNodeList::ModeFull, false);
            const uint32_t id = FileNode::HeaderId(header);
            const uint32_t bodySize = FileNode::HeaderSize(header) - FileNode::HEADER_SIZE;
            const uint32_t baseType = FileNode::HeaderBaseType(header);
            const size_t room = std::min<size_t>(bodySize, available);
            if (id == FileNodeIDs::RevisionManifestEndFND && baseType == FileNode::BASETYPE_NO_REF) {
                list.SkipPeeked(header);
                return nullptr;
            }
            if (id == FileNodeIDs::RootObjectReference3FND && baseType == FileNode::BASETYPE_NO_REF &&
                room >= 24) {
                list.SkipPeeked(header);
                AddRootReference(RootReference(UUIDex(UUID::FromStored(body), loadU32(body + 16)),
                                               static_cast<int>(loadU32(body + 20))));
                previousWasGroupNode = false;
                takenInPlace = true;
                continue;
            }
            const uint32_t stpFormat = FileNode::HeaderStpFormat(header),
                           cbFormat = FileNode::HeaderCbFormat(header);
            const size_t reference = FileNodeChunkReference::EncodedSize(stpFormat, cbFormat);
            if (id == FileNodeIDs::ObjectGroupListReferenceFND && baseType == FileNode::BASETYPE_LIST_REF &&
                room >= reference + 20) {
                list.SkipPeeked(header);
                auto group = std::static_pointer_cast<ObjectGroupListReferenceFND>(
                    FileNodeList::InstantiateFileNode(FileNodeIDs::ObjectGroupListReferenceFND));
                group->SetHeaderValue(header);
                group->SetGIT(list.GetGIT());
                group->SetFndChunkRef(std::make_shared<FileNodeChunkReference>(body, stpFormat, cbFormat));
                group->ObjectGroupID =
                    UUIDex(UUID::FromStored(body + reference), loadU32(body + reference + 16));
                addGroupReference(std::move(group));
                previousWasGroupNode = true;
                takenInPlace = true;
                continue;
            }
            if (id == FileNodeIDs::ObjectInfoDependencyOverridesFND &&
                baseType == FileNode::BASETYPE_DATA_REF && room >= reference) {
                // The overrides follow the reference, or lie where it points.
                auto where = std::make_shared<FileNodeChunkReference>(body, stpFormat, cbFormat);
                const unsigned char* data = nullptr;
                uint64_t dataSize = 0;
                InPlaceBytes* bytes = stream.inPlace();
                if (where->IsFcrNil()) {
                    data = body + reference;
                    dataSize = room - reference;
                } else if (bytes && bytes->holds(where->GetPosition(), where->GetSize())) {
                    data = bytes->data + where->GetPosition();
                    dataSize = where->GetSize();
                }
                auto overrides = std::static_pointer_cast<ObjectInfoDependencyOverridesFND>(
                    FileNodeList::InstantiateFileNode(FileNodeIDs::ObjectInfoDependencyOverridesFND));
                if (data && overrides->data->ReadBytes(data, dataSize)) {
                    list.SkipPeeked(header);
                    overrides->SetHeaderValue(header);
                    overrides->SetGIT(list.GetGIT());
                    overrides->SetFndChunkRef(std::move(where));
                    return overrides;
                }
            }
            return list.ReadNext(FileNodeList::ModeFull, false);
        }
    };

    std::shared_ptr<FileNode> node = next();
    // A key, when there is one, is the revision's first node.
    if (auto* key = takenInPlace ? nullptr
                                 : file_node_as<ObjectDataEncryptionKeyV2FNDX>(
                                       node.get(), FileNodeIDs::ObjectDataEncryptionKeyV2FNDX)) {
        SetEncryptionData(key->ReadEncryptionData(stream));
        node = next();
    }

    for (; node && !file_node_is(node.get(), FileNodeIDs::RevisionManifestEndFND); node = next()) {
        bool groupNode = false;
        FileNode* const read = node.get();
        const uint32_t id = read->GetKnownFileNodeType() ? read->GetFileNodeId() : 0;
        if (id == FileNodeIDs::ObjectGroupListReferenceFND) {
            addGroupReference(std::static_pointer_cast<ObjectGroupListReferenceFND>(node));
            groupNode = true;
        } else if (id == FileNodeIDs::ObjectInfoDependencyOverridesFND) {
            auto* overrides = static_cast<ObjectInfoDependencyOverridesFND*>(read);
            auto data =
                overrides->data ? overrides->data : std::make_shared<ObjectInfoDependencyOverrideData>();
            if (tocForm) {
                auto table = git_ ? git_ : baseGit_;
                if (!table) table = std::make_shared<GlobalIdentificationTable>();
                resolve_ids(stream, table, data);
                insert(*this, *data);
            } else if (!pending.empty() && previousWasGroupNode) {
                pending.back().overrides.push_back(data);
            }
            groupNode = true;
        } else if (id == FileNodeIDs::GlobalIdTableStart2FND || id == FileNodeIDs::GlobalIdTableStartFNDX) {
            if (!git_) git_ = std::make_shared<GlobalIdentificationTable>(baseGit_);
            bool copyDependency = false;
            if (id == FileNodeIDs::GlobalIdTableStartFNDX)
                copyDependency = static_cast<GlobalIdTableStartFNDX*>(read)->Reserved != 0;
            git_->Read(&list, copyDependency);
            list.SetGIT(git_);
        } else if (auto* root = file_node_as_root(read)) {
            AddRootReference(RootReference(root->oidRoot, static_cast<int>(root->RootRole)));
        } else if (id == FileNodeIDs::DataSignatureGroupDefinitionFND) {
            dataSignatureGroup = static_cast<DataSignatureGroupDefinitionFND*>(read)->DataSignatureGroup;
        } else if (auto* declaration = file_node_as_declaration(read)) {
            // Objects declared straight into the revision resolve through the
            // table in force: the revision's own one, else the one met before
            // it in the list.
            auto table = git_ ? git_ : baseGit_;
            if (!table) table = std::make_shared<GlobalIdentificationTable>();
            auto object = std::make_shared<ObjectSpaceObjectExisting>(stream, table, *declaration);
            if (object->GetJCID().Empty()) {
                auto oldest = find_oldest_object(*this, object->GetOID());
                if (oldest && !oldest->GetJCID().Empty()) object->SetJCID(oldest->GetJCID());
            }
            if (object->GetJCID().Empty()) {
                KLOG(kProject, 1) << "Bad Object. Could not get JCID" << EndL;
            } else {
                object->SetDataSignatureGroup(dataSignatureGroup);
                object->SetEncryptionData(encryptionData_);
                AddObject(object);
            }
        } else {
            KLOG(kProject, 1) << "Unacceptable file node found in RevisionManifest. FileNodeId: 0x"
                              << hexLower(node->GetFileNodeId()) << EndL;
        }
        previousWasGroupNode = groupNode;
    }

    if (!encryptionData_ && revDependent_) SetEncryptionData(revDependent_->GetEncryptionData());

    // The object group lists are read when something asks for the
    // revision's objects: walking the current revision of a file with a
    // long history then reads only the groups of its own chain.
    if (pending.empty()) return;
    stream_ = &stream;
    pending_ = std::move(pending);
    pendingEncryption_ = encryptionData_;
    DeferWith(stream);
    deferred_ = true;
}

void RevisionManifestExisting::MaterializeNow() {
    if (Abandoned())
        throw StoreError("The object groups of a revision could not be read before its store closed");
    MaterializeContent();
    if (!deferred_) return;
    // The groups are read and added one by one, as an eager read would: a
    // damaged one is reported once, and the revision keeps those before it.
    std::vector<ObjectGroup> groups = std::move(pending_);
    StreamOS& stream = *stream_;
    const auto encryption = std::move(pendingEncryption_);
    deferred_ = false;
    pending_.clear();
    stream_ = nullptr;
    for (auto& group : groups) {
        ObjectGroupList groupList;
        groupList.SetEncryptionData(encryption);
        groupList.Read(stream, group.reference);
        for (const auto& data : group.overrides)
            groupList.GetObjectGroup().ResolveIDsInDepOverrides(stream, data);
        group.objects = std::move(groupList.GetObjectGroupMutable().GetObjectsMutable());
        _addObjectGroup(std::move(group));
    }
}

void RevisionManifestExisting::Write(StreamOS&, FileNodeList&) {}

std::shared_ptr<RevisionManifest> RevisionManifestExisting::Copy(bool deep) const {
    Materialize();
    auto result = std::make_shared<RevisionManifestNew>(rid_);
    result->SetRidDependent(ridDependent_);
    result->SetRevDependent(revDependent_);
    result->SetEncryptionData(encryptionData_);
    copy_roles_and_contexts(*this, *result);
    for (const auto& reference : rootReferences_) result->AddRootReference(reference);
    if (deep) {
        insert_copy(*result, objectGroups_);
        for (const auto& object : objects_) result->AddObject(copy(object, nullptr));
    } else {
        insert(*result, objectGroups_);
        for (const auto& object : objects_) result->AddObject(object);
    }
    return result;
}

// ---------------------------------------------------------------- RevisionManifestNew

RevisionManifestNew::RevisionManifestNew(const UUIDex& rid) {
    rid_ = rid;
    mutable_ = true;
}

RevisionManifestNew::~RevisionManifestNew() = default;

void RevisionManifestNew::Read(StreamOS&, FileNodeList&) {}

// RevisionManifestNew::Write is in RevisionManifestWrite.cpp, with the
// layout writers.

std::shared_ptr<RevisionManifest> RevisionManifestNew::Copy(bool) const {
    throw std::runtime_error("Unable to copy new revision.");
}

void RevisionManifestNew::AddObject(std::shared_ptr<ObjectSpaceObject> object) {
    RevisionManifest::AddObject(object);
    if (newObjectGroups_.empty())
        insert_or_replace(looseObjects_, object);
    else
        insert_or_replace(newObjectGroups_.back().objects, object);
}

void RevisionManifestNew::AddDependencyOverride(const DependencyOverride& value) {
    RevisionManifest::AddDependencyOverride(value);
    insert_or_replace(newDependencyOverrides_, value);
}

void RevisionManifestNew::AddObjectGroup(const ObjectGroup& group) {
    newObjectGroups_.push_back(group);
    for (const auto& object : group.objects) _insertOrReplaceObject(object);
    _addOverrides(group.overrides);
}

// ---------------------------------------------------------------- free functions

std::shared_ptr<RevisionManifest> revision_find_base(const RevisionManifest& revision, const UUIDex& rid) {
    return find_base(revision, rid);
}

bool revision_has_base(const RevisionManifest& revision, const UUIDex& rid) {
    return revision_find_base(revision, rid) != nullptr;
}

void revision_manifest_validate(RevisionManifest& revision) {
    if (revision.GetRoleAndContext().role == RoleAndContext::Undefined.role)
        throw std::runtime_error(kRoleUndefined);
}

void copy_roles_and_contexts(const RevisionManifest& source, RevisionManifest& target) {
    target.SetRoleAndContext(source.GetRoleAndContextOriginal());
    for (const auto& value : source.GetRoleAndContextOverrides()) target.OverrideRoleAndContext(value);
}

void insert(RevisionManifest& revision, const std::vector<RootReference>& references) {
    for (const auto& reference : references) revision.AddRootReference(reference);
}

void insert(RevisionManifest& revision, const std::vector<RoleAndContext>& overrides) {
    for (const auto& value : overrides) revision.OverrideRoleAndContext(value);
}

void insert(RevisionManifest& revision, const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects) {
    for (const auto& object : objects) revision.AddObject(object);
}

void insert_if(RevisionManifest& revision, const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects) {
    if (!objects.empty()) insert(revision, objects);
}

void insert(RevisionManifest& revision, const std::vector<DependencyOverride>& overrides) {
    for (const auto& value : overrides) revision.AddDependencyOverride(value);
}

void insert(RevisionManifest& revision, ObjectInfoDependencyOverrideData& data) {
    for (const auto& value : _convert(data)) revision.AddDependencyOverride(value);
}

void insert(RevisionManifest& revision, const std::vector<RevisionManifest::ObjectGroup>& groups) {
    for (const auto& group : groups) revision.AddObjectGroup(group);
}

void insert_copy(RevisionManifest& revision, const std::vector<RevisionManifest::ObjectGroup>& groups) {
    for (const auto& group : groups) revision.AddObjectGroup(_copy(group));
}

RevisionManifest::ObjectGroup _copy(const RevisionManifest::ObjectGroup& group) {
    std::vector<std::shared_ptr<ObjectSpaceObject>> objects;
    objects.reserve(group.objects.size());
    for (const auto& object : group.objects) objects.push_back(copy(object, nullptr));
    return RevisionManifest::ObjectGroup(nullptr, objects, group.overrides);
}

void _convert(ObjectInfoDependencyOverrideData& data, std::vector<DependencyOverride>& out) {
    for (const auto& entry : data.overrides8) out.emplace_back(entry.guid, entry.cRef);
    for (const auto& entry : data.overrides32) out.emplace_back(entry.guid, entry.cRef);
}

std::vector<DependencyOverride> _convert(ObjectInfoDependencyOverrideData& data) {
    std::vector<DependencyOverride> out;
    _convert(data, out);
    return out;
}

std::vector<DependencyOverride> _convert(
    const std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data) {
    std::vector<DependencyOverride> out;
    for (const auto& item : data)
        if (item) _convert(*item, out);
    return out;
}

std::shared_ptr<ObjectInfoDependencyOverrideData> _convert(const std::vector<DependencyOverride>& overrides) {
    auto data = std::make_shared<ObjectInfoDependencyOverrideData>();
    for (const auto& value : overrides) data->AddDependencyOverride(value.oid, value.refCount);
    return data;
}

void _normalize(std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>>& data) {
    auto all = _convert(data);
    data.clear();
    if (!all.empty()) data.push_back(_convert(all));
}

void insert_or_replace(std::vector<DependencyOverride>& overrides, const DependencyOverride& value) {
    for (auto& item : overrides) {
        if (item.oid == value.oid) {
            item = value;
            return;
        }
    }
    overrides.push_back(value);
}

void insert_or_replace(std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                       const std::shared_ptr<ObjectSpaceObject>& object) {
    for (auto& item : objects) {
        if (item->GetOID() == object->GetOID()) {
            item = object;
            return;
        }
    }
    objects.push_back(object);
}

void insert(std::vector<RevisionManifest::ObjectGroup>& groups, const RevisionManifest::ObjectGroup& group) {
    groups.push_back(group);
}

}  // namespace Korvanth::MSONESTORE
