#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroup.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

const char* const kProject = "re_vivuzodo_zid";

StreamOS& storeOf(Stream& stream) {
    auto* store = dynamic_cast<StreamOS*>(&stream);
    if (!store) throw std::runtime_error("Object groups are written into a revision store only");
    return *store;
}

// Zero bytes after a property set so that the file ends on a multiple of 8:
// 1 to 8 of them.
uint64_t paddingFor(uint64_t length) {
    return 8 - (length % 8);
}

}  // namespace

ObjectGroup::ObjectGroup() : git_(std::make_shared<GlobalIdentificationTable>()) {}
ObjectGroup::~ObjectGroup() = default;

void ObjectGroup::Write(FileNodeList* list, Stream& stream, DataSignatureGroupDefinitionFND* signature,
                        HashedChunkList*) {
    if (!git_) git_ = std::make_shared<GlobalIdentificationTable>();
    auto nodes = GetFileNodes(stream, git_, objects_);
    git_->Write(list, stream);
    if (signature) list->WriteNext(signature);
    for (const auto& node : nodes) list->WriteNext(node.get());
}

unsigned ObjectGroup::CalculateCrc(Stream& stream,
                                   std::shared_ptr<ObjectInfoDependencyOverrideData> data) const {
    const ICrcAlgorithm* algorithm = storeOf(stream).crc();
    if (!algorithm) throw std::runtime_error("The store has no checksum algorithm");
    const bool noOverrides = !data || (data->overrides8.empty() && data->overrides32.empty());
    // A group with no object and no override has always been stored with
    // the complement of 0, which the algorithm's start would not give.
    if (objects_.empty() && noOverrides) return algorithm->FinalizeCrc(0);
    // The objects' counts, little-endian, run through the checksum a few
    // dozen at a time.
    uint32_t value = algorithm->InitialCrc();
    uint8_t counts[256];
    size_t filled = 0;
    for (const auto& object : objects_) {
        const uint32_t count = object->GetRefCount();
        for (int i = 0; i < 4; ++i) counts[filled++] = static_cast<uint8_t>(count >> (8 * i));
        if (filled == sizeof counts) {
            value = algorithm->GenerateCrcPart(counts, filled, value, false);
            filled = 0;
        }
    }
    if (filled > 0) value = algorithm->GenerateCrcPart(counts, filled, value, false);
    if (!noOverrides) {
        std::vector<uint8_t> bytes;
        for (const auto& entry : data->overrides8) {
            entry.GetBytes(bytes);
            value = algorithm->GenerateCrcPart(&bytes, value, false);
        }
        for (const auto& entry : data->overrides32) {
            entry.GetBytes(bytes);
            value = algorithm->GenerateCrcPart(&bytes, value, false);
        }
    }
    return algorithm->FinalizeCrc(value);
}

void ObjectGroup::ResolveIDsInDepOverrides(Stream& stream,
                                           std::shared_ptr<ObjectInfoDependencyOverrideData> data) const {
    if (!data) return;
    resolve_ids(stream, git_, data);
    if (CalculateCrc(stream, data) != data->crc) KLOG(kProject, 1) << "CRC is wrong for object group" << EndL;
}

void ObjectGroup::ResolveCompactIDsInDepOverrides(
    Stream& stream, std::shared_ptr<ObjectInfoDependencyOverrideData> data) const {
    if (!data) return;
    resolve_compact_ids(stream, git_, data);
    data->crc = CalculateCrc(stream, data);
}

void resolve_ids(Stream&, std::shared_ptr<GlobalIdentificationTable> table,
                 std::shared_ptr<ObjectInfoDependencyOverrideData> data) {
    if (!data || !table) return;
    for (auto& entry : data->overrides8) entry.guid = table->ResolveGuid(entry.oid);
    for (auto& entry : data->overrides32) entry.guid = table->ResolveGuid(entry.oid);
}

void resolve_compact_ids(Stream&, std::shared_ptr<GlobalIdentificationTable> table,
                         std::shared_ptr<ObjectInfoDependencyOverrideData> data) {
    if (!data || !table) return;
    for (auto& entry : data->overrides8) entry.oid = table->CreateCompactID(entry.guid);
    for (auto& entry : data->overrides32) entry.oid = table->CreateCompactID(entry.guid);
}

std::list<std::shared_ptr<FileNode>> GetFileNodes(
    Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects) {
    StreamOS& store = storeOf(stream);
    const long long position = store.Position();
    std::list<std::shared_ptr<FileNode>> nodes;
    for (const auto& object : objects) {
        auto node = object->GetFileNode(table, store);
        if (auto* readOnly = dynamic_cast<ReadOnlyObjectDeclarationFileNode*>(node.get())) {
            auto chunk = store.GetNextEmptyChunk();
            MSUTILS::MemoryStream memory;
            object->WriteProperties(memory, table, store.securityContext());
            const uint64_t padding = paddingFor(static_cast<uint64_t>(store.Length()));
            for (uint64_t i = 0; i < padding; ++i) memory.WriteByte(0);
            std::vector<unsigned char> bytes;
            memory.ToArray(bytes);
            chunk->SetSize(bytes.size());
            readOnly->CalcMd5Hash(&bytes);
            store.Seek(static_cast<long long>(chunk->GetPosition()), SeekOriginBegin);
            store.Write(&bytes, 0, static_cast<int>(bytes.size()));
            readOnly->inner->SetFndChunkRef(chunk);
            store.hashedChunkList()->AddChunkIfNeeded(chunk, readOnly->GetMD5HashGuid());
        } else if (file_node_wants_ref(*node)) {
            auto chunk = store.GetNextEmptyChunk();
            store.Seek(static_cast<long long>(chunk->GetPosition()), SeekOriginBegin);
            const uint64_t written = object->WriteProperties(store, table, store.securityContext());
            const uint64_t padding = paddingFor(static_cast<uint64_t>(store.Length()));
            // The padding follows the property set in the file; a set shorter
            // than its block lies inside the block's zero bytes already.
            store.Seek(static_cast<long long>(chunk->GetPosition() + written), SeekOriginBegin);
            for (uint64_t i = 0; i < padding; ++i) store.WriteByte(0);
            chunk->SetSize(written + padding);
            node->SetFndChunkRef(chunk);
        }
        nodes.push_back(std::move(node));
    }
    store.Seek(position, SeekOriginBegin);
    return nodes;
}

}  // namespace Korvanth::MSONESTORE
