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

ObjectGroupList::ObjectGroupList() : groupId_(UUIDex::GetNew()) {}
ObjectGroupList::~ObjectGroupList() = default;

void ObjectGroupList::Read(StreamOS& stream, std::shared_ptr<ObjectGroupListReferenceFND> reference) {
    if (!reference || is_bad(reference->GetFndChunkRef()))
        throw std::runtime_error("Object group list reference is empty");
    groupId_ = reference->ObjectGroupID;
    reference_ = reference;
    auto list = stream.fileNodeList(reference->GetFndChunkRef(), false, false);

    auto node = list->ReadNext(FileNodeList::ModeFull, false);
    if (!dynamic_cast<ObjectGroupStartFND*>(node.get()))
        KLOG(kProject, 1) << "The first file node in ObjectGroupList should be ObjectGroupStartFND" << EndL;
    node = list->ReadNext(FileNodeList::ModeFull, false);
    if (!dynamic_cast<GlobalIdTableStart2FND*>(node.get()))
        KLOG(kProject, 1) << "Expected GlobalIdTableStart2FND" << EndL;

    auto table = std::make_shared<GlobalIdentificationTable>();
    table->Read(list.get(), false);
    group_.SetGIT(table);
    list->SetGIT(table);

    for (node = list->ReadNext(FileNodeList::ModeFull, false);
         node && !dynamic_cast<ObjectGroupEndFND*>(node.get());
         node = list->ReadNext(FileNodeList::ModeFull, false)) {
        if (auto* declaration = dynamic_cast<ObjectSpaceObjectFileNode*>(node.get())) {
            auto object = std::make_shared<ObjectSpaceObjectExisting>(stream, table, *declaration);
            object->SetDataSignatureGroup(dataSignatureGroup_);
            object->SetEncryptionData(encryptionData_);
            if (object->IsValid())
                group_.GetObjectsMutable().push_back(object);
            else
                KLOG(kProject, 1)
                    << "Skipping invalid ObjectSpaceObject. System could not read valid data for it." << EndL;
        } else if (auto* signature = dynamic_cast<DataSignatureGroupDefinitionFND*>(node.get())) {
            dataSignatureGroup_ = signature->DataSignatureGroup;
        }
    }
}

void ObjectGroupList::Write(StreamOS& stream) {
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
