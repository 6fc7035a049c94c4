#include "shared/MS/ONESTORE/FileNodeTypes/ObjectGroupNodes.h"

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"

namespace Korvanth::MSONESTORE {

void DataSignatureGroupDefinitionFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    DataSignatureGroup = StreamBytes::readExGuid(stream);
}

void DataSignatureGroupDefinitionFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, DataSignatureGroup);
}

void ObjectGroupListReferenceFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    ObjectGroupID = StreamBytes::readExGuid(stream);
}

void ObjectGroupListReferenceFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, ObjectGroupID);
}

void ObjectGroupStartFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = StreamBytes::readExGuid(stream);
}

void ObjectGroupStartFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, oid);
}

void HashedChunkDescriptor2FND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    guidHash = StreamBytes::readGuid(stream);
}

void HashedChunkDescriptor2FND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeGuid(body, guidHash);
}

}  // namespace Korvanth::MSONESTORE
