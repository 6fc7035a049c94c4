#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FileNodeList/StringInStorageBuffer.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

namespace {

std::vector<uint8_t> readString(FileNode& node, Stream& stream) {
    StringInStorageBuffer text;
    text.Read(stream, node.RemainingBytes(stream));
    return text.GetString();
}

void writeString(Stream& stream, const std::vector<uint8_t>& bytes) {
    StringInStorageBuffer(bytes).Write(stream);
}

// The extension of a UTF-16LE file name: from its last "." on, when that dot
// follows the last "/" or "\"; empty otherwise.
std::vector<uint8_t> extensionOf(const std::vector<uint8_t>& name) {
    const size_t units = name.size() / 2;
    size_t dot = units;
    size_t slash = units;
    for (size_t i = 0; i < units; ++i) {
        const uint16_t unit = static_cast<uint16_t>(name[2 * i] | name[2 * i + 1] << 8);
        if (unit == u'.') dot = i;
        if (unit == u'/' || unit == u'\\') slash = i;
    }
    if (dot == units || (slash != units && slash > dot)) return {};
    return std::vector<uint8_t>(name.begin() + static_cast<std::ptrdiff_t>(2 * dot),
                                name.begin() + static_cast<std::ptrdiff_t>(2 * units));
}

}  // namespace

void ObjectDeclarationFileData2RefCountFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = CompactID(git_);
    oid.Read(stream);
    jcid.Read(stream);
    StreamBytes::readExact(stream, reserved.data(), reserved.size());
    cRef = StreamBytes::readU32(stream);
    FileDataReference = readString(*this, stream);
    Extension = extensionOf(readString(*this, stream));
    WriteAdditionalProperties();
}

void ObjectDeclarationFileData2RefCountFND::WriteFn(Stream& body, Stream& file) {
    ReadAdditionalProperties();
    FileNode::WriteFn(body, file);
    oid.Write(body);
    jcid.Write(body);
    StreamBytes::writeBytes(body, reserved.data(), reserved.size());
    StreamBytes::writeUInt(body, cRef, 4);
    writeString(body, FileDataReference);
    std::vector<uint8_t> name = [] {
        const std::vector<unsigned char> bytes = String(L"Attachment_From_OneNote").toUTFMS();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    name.insert(name.end(), Extension.begin(), Extension.end());
    writeString(body, name);
}

void ObjectDeclarationFileData3RefCountFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = CompactID(git_);
    oid.Read(stream);
    jcid.Read(stream);
    cRef = StreamBytes::readU8(stream);
    FileDataReference = readString(*this, stream);
    Extension = readString(*this, stream);
    WriteAdditionalProperties();
}

void ObjectDeclarationFileData3RefCountFND::WriteFn(Stream& body, Stream& file) {
    ReadAdditionalProperties();
    FileNode::WriteFn(body, file);
    oid.Write(body);
    jcid.Write(body);
    StreamBytes::writeU8(body, cRef);
    writeString(body, FileDataReference);
    writeString(body, Extension);
}

void ObjectDeclarationFileData3LargeRefCountFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = CompactID(git_);
    oid.Read(stream);
    jcid.Read(stream);
    cRef = StreamBytes::readU32(stream);
    FileDataReference = readString(*this, stream);
    Extension = readString(*this, stream);
    WriteAdditionalProperties();
}

void ObjectDeclarationFileData3LargeRefCountFND::WriteFn(Stream& body, Stream& file) {
    ReadAdditionalProperties();
    FileNode::WriteFn(body, file);
    oid.Write(body);
    jcid.Write(body);
    StreamBytes::writeUInt(body, cRef, 4);
    writeString(body, FileDataReference);
    writeString(body, Extension);
}

void FileDataStoreObjectReferenceFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    guidReference = StreamBytes::readGuid(stream);
}

void FileDataStoreObjectReferenceFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeGuid(body, guidReference);
}

}  // namespace Korvanth::MSONESTORE
