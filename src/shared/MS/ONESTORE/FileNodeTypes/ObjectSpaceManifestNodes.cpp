#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"

namespace Korvanth::MSONESTORE {

ObjectSpaceManifestRootFND::ObjectSpaceManifestRootFND(
    const std::shared_ptr<ObjectSpaceManifestRootFND>& other)
    : ObjectSpaceManifestRootFND() {
    if (!other) return;
    SetHeaderValue(other->GetHeaderValue());
    additionalProperties_ = other->GetAdditionalProperties();
    gosidRoot = other->gosidRoot;
}

void ObjectSpaceManifestRootFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    gosidRoot = StreamBytes::readExGuid(stream);
}

void ObjectSpaceManifestRootFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, gosidRoot);
}

void ObjectSpaceManifestListReferenceFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    gosid = StreamBytes::readExGuid(stream);
}

void ObjectSpaceManifestListReferenceFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, gosid);
}

void ObjectSpaceManifestListStartFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    gosid = StreamBytes::readExGuid(stream);
}

void ObjectSpaceManifestListStartFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, gosid);
}

void RevisionManifestListStartFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    gosid = StreamBytes::readExGuid(stream);
    nInstance = StreamBytes::readU32(stream);
}

void RevisionManifestListStartFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, gosid);
    StreamBytes::writeUInt(body, nInstance, 4);
}

}  // namespace Korvanth::MSONESTORE
