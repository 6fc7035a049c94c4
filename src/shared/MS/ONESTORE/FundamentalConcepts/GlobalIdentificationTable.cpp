#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

void logMissingDependency() {
    KLOG("re_vivuzodo_zid", 1) << "Missing dependency GIT" << Korvanth::EndL;
}
void logMissingEntry() {
    KLOG("re_vivuzodo_zid", 1) << "Missing entry in dependency GIT" << Korvanth::EndL;
}

}  // namespace

GitEntries::GitEntries(std::initializer_list<value_type> entries) {
    for (const auto& [index, guid] : entries) assign(index, guid);
}

GitEntries::const_iterator GitEntries::find(uint32_t index) const {
    if (index < entries_.size() && entries_[index].first == index) return begin() + index;
    const auto at = std::lower_bound(
        begin(), end(), index, [](const value_type& entry, uint32_t wanted) { return entry.first < wanted; });
    return at != end() && at->first == index ? at : end();
}

const UUID& GitEntries::at(uint32_t index) const {
    const auto it = find(index);
    if (it == end()) throw std::out_of_range("No entry of that index in the global identification table");
    return it->second;
}

void GitEntries::assign(uint32_t index, const UUID& guid) {
    // Tables are stored in index order: an entry past the last goes in at
    // the end without a search.
    if (entries_.empty() || entries_.back().first < index) {
        // Tables hold a few entries each: room for them is made at once.
        if (entries_.capacity() == 0) entries_.reserve(8);
        entries_.emplace_back(index, guid);
        return;
    }
    const auto at =
        std::lower_bound(entries_.begin(), entries_.end(), index,
                         [](const value_type& entry, uint32_t wanted) { return entry.first < wanted; });
    if (at != entries_.end() && at->first == index)
        at->second = guid;
    else
        entries_.emplace(at, index, guid);
}

GlobalIdentificationTable::GlobalIdentificationTable(const GlobalIdentificationTable& other)
    : std::enable_shared_from_this<GlobalIdentificationTable>(),
      entries_(other.entries_),
      dependency_(other.dependency_) {}

GlobalIdentificationTable& GlobalIdentificationTable::operator=(const GlobalIdentificationTable& other) {
    if (this == &other) return *this;
    entries_ = other.entries_;
    dependency_ = other.dependency_;
    return *this;
}

GlobalIdentificationTable::GlobalIdentificationTable(std::shared_ptr<GlobalIdentificationTable> dependency)
    : dependency_(std::move(dependency)) {}

void GlobalIdentificationTable::EntryAdd(const uint32_t& index, const UUID& guid) {
    entries_.assign(index, guid);
}

const UUID* GlobalIdentificationTable::find(uint32_t index) const {
    const auto it = entries_.find(index);
    return it != entries_.end() ? &it->second : nullptr;
}

void GlobalIdentificationTable::Read(FileNodeList* list, bool copyDependency) {
    entries_.clear();
    if (copyDependency && dependency_) entries_ = dependency_->Entries();
    if (!list) return;
    for (;;) {
        // Plain entries and the table's end, nearly all it holds, are read
        // where they lie when the store is in memory, without making nodes;
        // anything else goes through the node reader below.
        uint64_t position = 0;
        const unsigned char* body = nullptr;
        size_t available = 0;
        if (const uint32_t header = list->PeekNext(position, body, available);
            header != 0 && FileNode::HeaderBaseType(header) == 0) {
            const uint32_t id = FileNode::HeaderId(header);
            if (id == FileNodeIDs::GlobalIdTableEndFNDX) {
                list->SkipPeeked(header);
                break;
            }
            if (id == FileNodeIDs::GlobalIdTableEntryFNDX &&
                FileNode::HeaderSize(header) >= FileNode::HEADER_SIZE + 20 && available >= 20) {
                list->SkipPeeked(header);
                EntryAdd(loadU32(body), UUID::FromStored(body + 4));
                continue;
            }
        }
        auto node = list->ReadNext(FileNodeList::ModeFull, false);
        if (!node) break;
        FileNode* const read = node.get();
        if (file_node_is(read, FileNodeIDs::GlobalIdTableEndFNDX)) break;
        if (auto* entry = file_node_as<GlobalIdTableEntryFNDX>(read, FileNodeIDs::GlobalIdTableEntryFNDX)) {
            EntryAdd(entry->index, entry->guid);
        } else if (auto* map =
                       file_node_as<GlobalIdTableEntry2FNDX>(read, FileNodeIDs::GlobalIdTableEntry2FNDX)) {
            if (!dependency_) {
                logMissingDependency();
                continue;
            }
            const auto& from = dependency_->Entries();
            const auto it = from.find(map->iIndexMapFrom);
            if (it != from.end())
                EntryAdd(map->iIndexMapTo, it->second);
            else
                logMissingEntry();
        } else if (auto* copy =
                       file_node_as<GlobalIdTableEntry3FNDX>(read, FileNodeIDs::GlobalIdTableEntry3FNDX)) {
            if (!dependency_) {
                logMissingDependency();
                continue;
            }
            const auto& from = dependency_->Entries();
            uint64_t count = copy->cEntriesToCopy;
            if (from.size() < count) {
                KLOG("re_vivuzodo_zid", 1)
                    << "Instruction to copy more elements than GIT contains" << Korvanth::EndL;
                count = from.size();
            }
            // Index arithmetic wraps in 32 bits, as the indexes of the file do.
            for (uint64_t k = 0; k < count; ++k) {
                const uint32_t i = copy->iIndexCopyFromStart + static_cast<uint32_t>(k);
                const auto it = from.find(i);
                if (it != from.end())
                    EntryAdd(i + copy->iIndexCopyToStart - copy->iIndexCopyFromStart, it->second);
                else
                    logMissingEntry();
            }
        }
    }
}

void GlobalIdentificationTable::Write(FileNodeList* list, Stream&) {
    if (!list) throw std::runtime_error("No file node list to write the global identification table to");
    const auto header = list->stream().header();
    if (header && header->isSection2010()) {
        GlobalIdTableStart2FND start;
        list->WriteNext(&start);
    } else {
        GlobalIdTableStartFNDX start;
        list->WriteNext(&start);
    }
    for (const auto& [index, guid] : entries_) {
        GlobalIdTableEntryFNDX entry(index, guid);
        list->WriteNext(&entry);
    }
    GlobalIdTableEndFNDX end;
    list->WriteNext(&end);
}

namespace {

void logMissingIndex(uint32_t index) {
    KLOG("re_vivuzodo_zid", 1) << "GIT is broken! Cannot find index: " << index << Korvanth::EndL;
}

}  // namespace

UUIDex GlobalIdentificationTable::ResolveGuid(const CompactID& id) const {
    if (id.GetN() == 0) return UUIDex::Empty();
    if (const UUID* guid = find(id.GetGuidIndex())) return UUIDex(*guid, id.GetN());
    logMissingIndex(id.GetGuidIndex());
    return UUIDex(UUID(), id.GetN());
}

void GlobalIdentificationTable::ResolveStored(const unsigned char* raw, uint32_t count, UUIDex* out) const {
    // The identifiers of one stream mostly share a few GUIDs, often in
    // runs: the last index found is kept.
    uint32_t lastIndex = 0;
    const UUID* last = nullptr;
    for (uint32_t i = 0; i < count; ++i, raw += 4) {
        const uint32_t value =
            uint32_t{raw[0]} | uint32_t{raw[1]} << 8 | uint32_t{raw[2]} << 16 | uint32_t{raw[3]} << 24;
        const uint16_t n = static_cast<uint16_t>(value & 0xFF);
        const uint32_t index = value >> 8;
        if (n == 0) {
            out[i] = UUIDex(UUID(), 0);
            continue;
        }
        const UUID* guid = last && index == lastIndex ? last : find(index);
        if (guid) {
            last = guid;
            lastIndex = index;
        } else {
            logMissingIndex(index);
        }
        out[i] = UUIDex(guid ? *guid : UUID(), n);
    }
}

bool GlobalIdentificationTable::HoldsStored(const unsigned char* raw, uint32_t count) const {
    uint32_t lastIndex = 0;
    bool found = false;
    for (uint32_t i = 0; i < count; ++i, raw += 4) {
        const uint32_t value =
            uint32_t{raw[0]} | uint32_t{raw[1]} << 8 | uint32_t{raw[2]} << 16 | uint32_t{raw[3]} << 24;
        if ((value & 0xFF) == 0) continue;
        const uint32_t index = value >> 8;
        if (found && index == lastIndex) continue;
        if (!find(index)) return false;
        found = true;
        lastIndex = index;
    }
    return true;
}

CompactID GlobalIdentificationTable::CreateCompactID() {
    return CompactID(shared_from_this());
}

CompactID GlobalIdentificationTable::CreateCompactID(const UUIDex& id) {
    CompactID result(shared_from_this());
    uint32_t index = 0;
    bool found = false;
    for (const auto& [i, guid] : entries_) {
        if (guid == id.ID()) {
            index = i;
            found = true;
            break;
        }
    }
    if (!found) {
        // Tables read from files may skip indexes, so the entry count can be
        // an index in use already: take the first free one from there.
        index = static_cast<uint32_t>(entries_.size());
        while (entries_.count(index)) {
            if (index >= CompactID::MAX_GUID_INDEX)
                throw std::runtime_error("Global identification table is full");
            ++index;
        }
        if (index > CompactID::MAX_GUID_INDEX)
            throw std::runtime_error("Global identification table is full");
        entries_.assign(index, id.ID());
    }
    result.SetN(static_cast<uint16_t>(id.N() > 0xFFFF ? 0xFFFF : id.N()));
    if (id.N() != 0) {
        result.SetGuidIndex(index);
        result.SetGuid(id.ID());
    }
    return result;
}

UUIDex GlobalIdentificationTableStub::ResolveGuid(const CompactID&) const {
    return UUIDex::Empty();
}

void GlobalIdentificationTableStub::ResolveStored(const unsigned char* raw, uint32_t count,
                                                  UUIDex* out) const {
    // The counter is kept; only the GUID is left out.
    for (uint32_t i = 0; i < count; ++i) out[i] = UUIDex(UUID(), static_cast<uint16_t>(raw[4 * size_t{i}]));
}

IdRegistry::IdRegistry() : next_(UUIDex::GetNew()) {}

UUIDex IdRegistry::GetNext() {
    const UUIDex current = next_;
    if (next_.N() >= 255)
        next_ = UUIDex::GetNew();
    else
        next_.SetN(next_.N() + 1);
    return current;
}

}  // namespace Korvanth::MSONESTORE
