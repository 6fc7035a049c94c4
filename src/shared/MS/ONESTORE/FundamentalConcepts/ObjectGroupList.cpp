#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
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

    for (node = list->ReadNext(FileNodeList::ModeFull, false);
         node && !file_node_is(node.get(), FileNodeIDs::ObjectGroupEndFND);
         node = list->ReadNext(FileNodeList::ModeFull, false)) {
        if (auto* declaration = file_node_as_declaration(node.get())) {
            auto object = std::make_shared<ObjectSpaceObjectExisting>(stream, table, *declaration);
            object->SetDataSignatureGroup(dataSignatureGroup_);
            object->SetEncryptionData(encryptionData_);
            if (object->IsValid())
                group_.GetObjectsMutable().push_back(object);
            else
                KLOG(kProject, 1)
                    << "Skipping invalid ObjectSpaceObject. System could not read valid data for it." << EndL;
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
