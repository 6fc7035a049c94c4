#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectArena.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {
const char* const kProject = "re_vivuzodo_zid";
}

// A list read from a file takes its identifier from its reference: reading
// draws nothing random. A list to be written gets a new identifier when it is
// written, unless the caller gave it one.
ObjectGroupList::ObjectGroupList() = default;
ObjectGroupList::~ObjectGroupList() = default;

void ObjectGroupList::Read(StreamOS& stream, std::shared_ptr<ObjectGroupListReferenceFND> reference) {
    if (!reference || is_bad(reference->GetFndChunkRef()))
        throw std::runtime_error("Object group list reference is empty");
    groupId_ = reference->ObjectGroupID;
    reference_ = reference;
    auto list = stream.fileNodeList(reference->GetFndChunkRef(), false, false);

    auto node = list->ReadNext(FileNodeList::ModeFull, false);
    if (!file_node_is(node.get(), FileNodeIDs::ObjectGroupStartFND))
        KLOG(kProject, 1) << "The first file node in ObjectGroupList should be ObjectGroupStartFND" << EndL;
    node = list->ReadNext(FileNodeList::ModeFull, false);
    if (!file_node_is(node.get(), FileNodeIDs::GlobalIdTableStart2FND))
        KLOG(kProject, 1) << "Expected GlobalIdTableStart2FND" << EndL;

    auto table = std::make_shared<GlobalIdentificationTable>();
    table->Read(list.get(), false);
    group_.SetGIT(table);
    list->SetGIT(table);

    // The list's node count, less the table's entries and the frame around
    // them, is about the group's objects: room for them is made once, and
    // their memory taken together, from one arena that lives as long as the
    // last of them.
    const TransactionLog* log = stream.tLog();
    const size_t nodes = log ? log->FileNodesCount(list->listID()) : 0;
    const size_t framing = table->Entries().size() + 4;
    const size_t expected = std::min<size_t>(nodes > framing ? nodes - framing : 0, 1u << 16);
    group_.GetObjectsMutable().reserve(group_.GetObjects().size() + expected);
    const ObjectArenaAllocator<ObjectSpaceObjectExisting> allocator(new ObjectArena(
        expected * (sizeof(ObjectSpaceObjectExisting) + sizeof(FileNodeChunkReference) + 64)));
    const ObjectArenaAllocator<FileNodeChunkReference> references(allocator);

    const auto add = [&](std::shared_ptr<ObjectSpaceObjectExisting> object) {
        object->SetDataSignatureGroup(dataSignatureGroup_);
        object->SetEncryptionData(encryptionData_);
        if (object->IsValid())
            group_.GetObjectsMutable().push_back(std::move(object));
        else
            KLOG(kProject, 1)
                << "Skipping invalid ObjectSpaceObject. System could not read valid data for it." << EndL;
    };

    for (;;) {
        // Declarations and signatures, nearly all a group holds, are read
        // where they lie when the store is in memory, without making nodes.
        uint64_t position = 0;
        const unsigned char* body = nullptr;
        size_t available = 0;
        if (const uint32_t header = list->PeekNext(position, body, available)) {
            DeclarationFields fields;
            if (declaration_from_bytes(header, body, available, table.get(), fields)) {
                list->SkipPeeked(header);
                std::shared_ptr<FileNodeChunkReference> propSet;
                if (fields.propSet)
                    propSet = std::allocate_shared<FileNodeChunkReference>(references, fields.propSet,
                                                                           fields.stpFormat, fields.cbFormat);
                add(std::allocate_shared<ObjectSpaceObjectExisting>(allocator, stream, table, fields,
                                                                    std::move(propSet)));
                continue;
            }
            const uint32_t size = (header >> 10) & 0x1FFF;
            if ((header & 0x3FF) == FileNodeIDs::DataSignatureGroupDefinitionFND &&
                ((header >> 27) & 0xF) == 0 && size >= FileNode::HEADER_SIZE + 20 && available >= 20) {
                list->SkipPeeked(header);
                dataSignatureGroup_ = UUIDex(UUID::FromStored(body), loadU32(body + 16));
                continue;
            }
        }
        auto node = list->ReadNext(FileNodeList::ModeFull, false);
        if (!node || file_node_is(node.get(), FileNodeIDs::ObjectGroupEndFND)) break;
        if (auto* declaration = file_node_as_declaration(node.get())) {
            add(std::allocate_shared<ObjectSpaceObjectExisting>(allocator, stream, table, *declaration));
        } else if (auto* signature = file_node_as<DataSignatureGroupDefinitionFND>(
                       node.get(), FileNodeIDs::DataSignatureGroupDefinitionFND)) {
            dataSignatureGroup_ = signature->DataSignatureGroup;
        }
    }
}

void ObjectGroupList::Write(StreamOS& stream) {
    if (groupId_ == UUIDex::Empty()) groupId_ = UUIDex::GetNew();
    auto chunk = stream.GetNextEmptyChunk();
    auto reference = std::make_shared<ObjectGroupListReferenceFND>();
    reference->SetFndChunkRef(chunk);
    reference->ObjectGroupID = groupId_;
    reference_ = reference;
    auto list = stream.fileNodeList(chunk, true, false);
    ObjectGroupStartFND start(groupId_);
    list->WriteNext(&start);
    DataSignatureGroupDefinitionFND signature(UUIDex::GetNew());
    group_.Write(list.get(), stream, &signature, stream.hashedChunkList());
    ObjectGroupEndFND end;
    list->WriteNext(&end);
}

}  // namespace Korvanth::MSONESTORE
