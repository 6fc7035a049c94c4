#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

std::shared_ptr<FileNodeList> openRootList(StreamOS& stream, bool create) {
    const auto header = stream.header();
    if (!header || !header->fcrFileNodeListRoot) throw DamagedFileError("Store has no root file node list");
    const auto& root = header->fcrFileNodeListRoot;
    auto list = stream.fileNodeList(
        std::make_shared<FileNodeChunkReference>(root->GetPosition(), root->GetSize()), create, false);
    if (!list) throw DamagedFileError("Store has no root file node list");
    return list;
}

const RootFileNode& rootOf(const StreamOS& stream) {
    const RootFileNode* root = stream.rootFN();
    if (!root) throw DamagedFileError("Store has no root file node list");
    return *root;
}

}  // namespace

RootFileNode::RootFileNode() = default;
RootFileNode::~RootFileNode() = default;

void RootFileNode::Read(StreamOS& stream) {
    // A header that was not read (or names no root list) leaves nothing to
    // read: the store then reads as one without object spaces.
    const auto header = stream.header();
    std::shared_ptr<FileNodeList> list;
    if (header && !is_bad(header->fcrFileNodeListRoot)) list = openRootList(stream, false);
    while (auto node = list ? list->ReadNext(FileNodeList::ModeFull, false) : nullptr) {
        if (auto reference = std::dynamic_pointer_cast<ObjectSpaceManifestListReferenceFND>(node))
            osRefs_.push_back(reference);
        else if (auto root = std::dynamic_pointer_cast<ObjectSpaceManifestRootFND>(node))
            root_ = root;
        else if (auto* files = dynamic_cast<FileDataStoreListReferenceFND*>(node.get()))
            fileDataStoreListRef_ = files;
        nodes_.insert(node);
    }
    if (!root_)
        KLOG("re_vivuzodo_zid", 1) << "ObjectSpaceManifestRootFND was not found in RootFileNodeList"
                                   << Korvanth::EndL;
    if (osRefs_.empty())
        KLOG("re_vivuzodo_zid", 1) << "No object space references were found in RootFileNodeList"
                                   << Korvanth::EndL;
}

void RootFileNode::WriteNew(StreamOS& stream) {
    auto list = openRootList(stream, true);
    for (const auto& reference : osRefs_) list->WriteNext(reference.get());
    if (root_) list->WriteNext(root_.get());
    if (fileDataStoreListRef_) list->WriteNext(fileDataStoreListRef_);
}

void RootFileNode::WriteAddOS(std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference,
                              StreamOS& stream) {
    if (!reference) throw std::runtime_error("No object space reference to add");
    auto list = openRootList(stream, false);
    list->WriteNext(reference.get());
    osRefs_.push_back(reference);
}

void RootFileNode::WriteAddFileList(std::shared_ptr<FileNode> node, StreamOS& stream) {
    if (!node) throw std::runtime_error("No file data store list reference to add");
    auto list = openRootList(stream, false);
    list->WriteNext(node.get());
    fileDataStoreListRef_ = dynamic_cast<FileDataStoreListReferenceFND*>(node.get());
    nodes_.insert(node);
}

void RootFileNode::WriteRootOSRef(StreamOS& stream, UUIDex& osid) {
    auto root = std::make_shared<ObjectSpaceManifestRootFND>();
    root->gosidRoot = osid;
    root_ = root;
    nodes_.insert(root);
    auto list = openRootList(stream, false);
    list->WriteNext(root.get());
    osid = root->gosidRoot;
}

UUIDex root_osid(const StreamOS& stream) {
    const auto& root = rootOf(stream).root();
    return root ? root->gosidRoot : UUIDex::Empty();
}

bool has_root(const StreamOS& stream) {
    return rootOf(stream).root() != nullptr;
}

bool is_root_osid(const StreamOS& stream, const UUIDex& osid) {
    const auto& root = rootOf(stream).root();
    return root && root->gosidRoot == osid;
}

bool has_osid(const StreamOS& stream, const UUIDex& osid) {
    return find_osref(rootOf(stream), osid) != nullptr;
}

std::vector<UUIDex> copy_osids(const RootFileNode& root) {
    std::vector<UUIDex> ids;
    ids.reserve(root.osRefs().size());
    for (const auto& reference : root.osRefs()) ids.push_back(reference->gosid);
    return ids;
}

std::vector<UUIDex> copy_osids(const StreamOS& stream) {
    return copy_osids(rootOf(stream));
}

std::shared_ptr<ObjectSpaceManifestListReferenceFND> find_osref(const RootFileNode& root,
                                                                const UUIDex& osid) {
    for (const auto& reference : root.osRefs())
        if (reference->gosid == osid) return reference;
    return nullptr;
}

std::shared_ptr<ObjectSpaceManifestListReferenceFND> find_root_osref(const RootFileNode& root) {
    if (!root.root()) return nullptr;
    auto reference = find_osref(root, root.root()->gosidRoot);
    if (!reference)
        KLOG("re_vivuzodo_zid", 1) << "ObjectSpaceManifestRootFND doesn't correspond to any "
                                      "ObjectSpaceManifestListReferenceFND in RootFileNodeList"
                                   << Korvanth::EndL;
    return reference;
}

std::shared_ptr<ObjectSpaceManifestListReferenceFND> find_os_ref(StreamOS& stream, const UUIDex& osid) {
    const RootFileNode& root = rootOf(stream);
    auto reference = osid != UUIDex::Empty() ? find_osref(root, osid) : find_root_osref(root);
    if (!reference) throw std::runtime_error("Object Space [" + osid.toString().utf8() + "] was not found");
    return reference;
}

std::shared_ptr<RevisionManifest> find_revision_in_stream(StreamOS& stream, const UUIDex& rid) {
    for (const auto& reference : rootOf(stream).osRefs()) {
        const auto list = read_rml(stream, reference->gosid);
        if (auto revision = find_revision(list, rid)) return revision;
    }
    return nullptr;
}

}  // namespace Korvanth::MSONESTORE
