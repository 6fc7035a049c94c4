#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceManifestList.h"

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {
const char* const kProject = "re_vivuzodo_zid";
}

ObjectSpaceManifestList::ObjectSpaceManifestList() = default;
ObjectSpaceManifestList::~ObjectSpaceManifestList() = default;

std::vector<std::shared_ptr<RevisionManifestListReferenceFND>> ObjectSpaceManifestList::ReadAll(
    StreamOS& stream, std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference) {
    std::vector<std::shared_ptr<RevisionManifestListReferenceFND>> result;
    if (!reference || is_bad(reference->GetFndChunkRef())) return result;
    auto list = stream.fileNodeList(reference->GetFndChunkRef(), false, false);
    auto first = list->ReadNext(FileNodeList::ModeFull, false);
    auto* start = dynamic_cast<ObjectSpaceManifestListStartFND*>(first.get());
    if (!start) {
        KLOG(kProject, 1)
            << "The first file node in ObjectSpaceManifestList should be ObjectSpaceManifestListStartFND"
            << EndL;
        return result;
    }
    if (start->gosid != reference->gosid) {
        KLOG(kProject, 1) << "Wrong object space gosid" << EndL;
        return result;
    }
    for (auto node = list->ReadNext(FileNodeList::ModeFull, false); node;
         node = list->ReadNext(FileNodeList::ModeFull, false)) {
        if (auto revisionList = std::dynamic_pointer_cast<RevisionManifestListReferenceFND>(node))
            result.push_back(std::move(revisionList));
    }
    return result;
}

std::shared_ptr<RevisionManifestListReferenceFND> ObjectSpaceManifestList::Read(
    StreamOS& stream, std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference) {
    auto all = ReadAll(stream, std::move(reference));
    return all.empty() ? nullptr : all.back();
}

void ObjectSpaceManifestList::WriteNew(std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference,
                                       StreamOS& stream) {
    auto list = stream.fileNodeList(reference->GetFndChunkRef(), true, false);
    ObjectSpaceManifestListStartFND start(reference->gosid);
    list->WriteNext(&start);
    for (const auto& item : references_) list->WriteNext(item.get());
}

void ObjectSpaceManifestList::WriteAddRevMan(std::shared_ptr<RevisionManifestListReferenceFND> revisionList,
                                             std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference,
                                             StreamOS& stream) {
    auto list = stream.fileNodeList(reference->GetFndChunkRef(), false, false);
    list->WriteNext(revisionList.get());
}

}  // namespace Korvanth::MSONESTORE
