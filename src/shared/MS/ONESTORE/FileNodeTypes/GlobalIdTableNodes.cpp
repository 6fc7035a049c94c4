#include "shared/MS/ONESTORE/FileNodeTypes/GlobalIdTableNodes.h"

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"

namespace Korvanth::MSONESTORE {

void GlobalIdTableStartFNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    Reserved = StreamBytes::readU8(stream);
}

void GlobalIdTableStartFNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeU8(body, Reserved);
}

void GlobalIdTableEntryFNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    index = StreamBytes::readU32(stream);
    guid = StreamBytes::readGuid(stream);
}

void GlobalIdTableEntryFNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeUInt(body, index, 4);
    StreamBytes::writeGuid(body, guid);
}

void GlobalIdTableEntry2FNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    iIndexMapFrom = StreamBytes::readU32(stream);
    iIndexMapTo = StreamBytes::readU32(stream);
}

void GlobalIdTableEntry2FNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeUInt(body, iIndexMapFrom, 4);
    StreamBytes::writeUInt(body, iIndexMapTo, 4);
}

void GlobalIdTableEntry3FNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    iIndexCopyFromStart = StreamBytes::readU32(stream);
    cEntriesToCopy = StreamBytes::readU32(stream);
    iIndexCopyToStart = StreamBytes::readU32(stream);
}

void GlobalIdTableEntry3FNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeUInt(body, iIndexCopyFromStart, 4);
    StreamBytes::writeUInt(body, cEntriesToCopy, 4);
    StreamBytes::writeUInt(body, iIndexCopyToStart, 4);
}

}  // namespace Korvanth::MSONESTORE
