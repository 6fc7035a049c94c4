#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {
const char* const kProject = "re_vivuzodo_zid";

// The objects of a group, made side by side in the same way: whoever holds
// an object holds its block, and the last one let go destroys the block's
// objects in one pass, instead of each object going through a count and a
// release of its own. An object never moves once made.
class ObjectBlock {
public:
    explicit ObjectBlock(size_t capacity)
        : objects_(std::allocator<ObjectSpaceObjectExisting>().allocate(capacity)), capacity_(capacity) {}
    ~ObjectBlock() {
        for (size_t i = size_; i > 0; --i) std::destroy_at(objects_ + i - 1);
        std::allocator<ObjectSpaceObjectExisting>().deallocate(objects_, capacity_);
    }
    ObjectBlock(const ObjectBlock&) = delete;
    ObjectBlock& operator=(const ObjectBlock&) = delete;

    bool Full() const { return size_ == capacity_; }
    // Makes the next object; one whose making throws takes no place.
    template <class... Args>
    ObjectSpaceObjectExisting* Make(Args&&... args) {
        ObjectSpaceObjectExisting* object = std::construct_at(objects_ + size_, std::forward<Args>(args)...);
        ++size_;
        return object;
    }

private:
    ObjectSpaceObjectExisting* objects_;
    size_t capacity_;
    size_t size_ = 0;
};
}  // namespace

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

    // The group's opening nodes: passed where they lie when they are what
    // they should be (plain, with room for their bodies), otherwise read as
    // nodes, and complained about when they are not.
    const auto opening = [&](uint32_t expected, uint32_t bodySize, const char* complaint) {
        uint64_t position = 0;
        const unsigned char* body = nullptr;
        size_t available = 0;
        if (const uint32_t header = list->PeekNext(position, body, available);
            header != 0 && FileNode::HeaderId(header) == expected && FileNode::HeaderBaseType(header) == 0 &&
            FileNode::HeaderSize(header) >= FileNode::HEADER_SIZE + bodySize && available >= bodySize) {
            list->SkipPeeked(header);
            return;
        }
        auto node = list->ReadNext(FileNodeList::ModeFull, false);
        if (!file_node_is(node.get(), expected)) KLOG(kProject, 1) << complaint << EndL;
    };
    opening(FileNodeIDs::ObjectGroupStartFND, 20,
            "The first file node in ObjectGroupList should be ObjectGroupStartFND");
    opening(FileNodeIDs::GlobalIdTableStart2FND, 0, "Expected GlobalIdTableStart2FND");

    auto table = std::make_shared<GlobalIdentificationTable>();
    table->Read(list.get(), false);
    group_.SetGIT(table);
    list->SetGIT(table);

    // The list's node count, less the table's entries and the frame around
    // them, is about the group's objects: room for them is made once, and
    // they are made together, in blocks that live as long as the last of
    // them.
    const TransactionLog* log = stream.tLog();
    const size_t nodes = log ? log->FileNodesCount(list->listID()) : 0;
    const size_t framing = table->Entries().size() + 4;
    const size_t expected = std::min<size_t>(nodes > framing ? nodes - framing : 0, 1u << 16);
    group_.GetObjectsMutable().reserve(group_.GetObjects().size() + expected);
    const size_t blockSize = std::max<size_t>(expected, 16);
    std::shared_ptr<ObjectBlock> objects;
    // A new object in the block; a full block (the count fell short) is left
    // to its objects and a new one begun.
    const auto make = [&](auto&&... args) {
        if (!objects || objects->Full()) objects = std::make_shared<ObjectBlock>(blockSize);
        return std::shared_ptr<ObjectSpaceObjectExisting>(
            objects, objects->Make(stream, table, std::forward<decltype(args)>(args)...));
    };
    // The property set references of the group's objects are made side by
    // side, in one allocation with their count: each object holds its own
    // through that one count, and the block goes with the last of them. A
    // full block (the count fell short) is left to its objects and a new one
    // begun, so that no reference ever moves.
    std::shared_ptr<FileNodeChunkReference[]> references;
    size_t referencesMade = 0;
    const auto referenceAt = [&](const unsigned char* bytes, uint32_t stpFormat, uint32_t cbFormat) {
        if (!references || referencesMade == blockSize) {
            references = std::make_shared<FileNodeChunkReference[]>(blockSize);
            referencesMade = 0;
        }
        FileNodeChunkReference* made = &references[referencesMade++];
        *made = FileNodeChunkReference(bytes, stpFormat, cbFormat);
        return std::shared_ptr<FileNodeChunkReference>(references, made);
    };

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
                if (fields.propSet) propSet = referenceAt(fields.propSet, fields.stpFormat, fields.cbFormat);
                add(make(fields, std::move(propSet)));
                continue;
            }
            const uint32_t size = FileNode::HeaderSize(header);
            // The group's end, plain as it is written, is passed where it lies.
            if (FileNode::HeaderId(header) == FileNodeIDs::ObjectGroupEndFND &&
                FileNode::HeaderBaseType(header) == 0) {
                list->SkipPeeked(header);
                break;
            }
            if (FileNode::HeaderId(header) == FileNodeIDs::DataSignatureGroupDefinitionFND &&
                FileNode::HeaderBaseType(header) == 0 && size >= FileNode::HEADER_SIZE + 20 &&
                available >= 20) {
                list->SkipPeeked(header);
                dataSignatureGroup_ = UUIDex(UUID::FromStored(body), loadU32(body + 16));
                continue;
            }
        }
        auto node = list->ReadNext(FileNodeList::ModeFull, false);
        if (!node || file_node_is(node.get(), FileNodeIDs::ObjectGroupEndFND)) break;
        if (auto* declaration = file_node_as_declaration(node.get())) {
            add(make(*declaration));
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
