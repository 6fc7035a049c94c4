#pragma once
// Helpers of the writing tests: new stores made from nothing in a scratch
// folder, and the node IDs of what a list holds.

#include <filesystem>
#include <memory>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"

namespace WritingTests {

using TestSupport::openStore;

// A new store at `path` (its kind from the extension), with a root object
// space when `rootOsid` is not empty; left open for writing.
inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> newStore(const std::filesystem::path& path,
                                                                const Korvanth::UUIDex& rootOsid) {
    using namespace Korvanth;
    std::filesystem::create_directories(path.parent_path());
    auto stream = openStore(path, true);
    MSONESTORE::write_new(*stream, UUID(), UUID(), UUID(), rootOsid, 0);
    return stream;
}

// The IDs of the nodes of the object space's current revision manifest list
// after its start node.
inline std::vector<uint32_t> revisionListNodeIds(Korvanth::MSONESTORE::StreamOS& stream,
                                                 const Korvanth::UUIDex& osid) {
    using namespace Korvanth::MSONESTORE;
    auto list = stream.fileNodeList(read_rml_ref(stream, osid)->GetFndChunkRef(), false, false);
    std::vector<uint32_t> ids;
    list->ReadNext();
    while (auto node = list->ReadNext()) ids.push_back(node->GetFileNodeId());
    return ids;
}

}  // namespace WritingTests
