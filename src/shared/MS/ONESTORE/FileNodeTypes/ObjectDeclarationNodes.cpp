#include "shared/MS/ONESTORE/FileNodeTypes/ObjectDeclarationNodes.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"

namespace Korvanth::MSONESTORE {

void ObjectDeclarationWithRefCountFNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    body.Read(stream, git_);
    cRef = StreamBytes::readU8(stream);
}

void ObjectDeclarationWithRefCountFNDX::WriteFn(Stream& out, Stream& file) {
    FileNode::WriteFn(out, file);
    body.Write(out);
    StreamBytes::writeU8(out, cRef);
}

void ObjectDeclarationWithRefCount2FNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    body.Read(stream, git_);
    cRef = StreamBytes::readU32(stream);
}

void ObjectDeclarationWithRefCount2FNDX::WriteFn(Stream& out, Stream& file) {
    FileNode::WriteFn(out, file);
    body.Write(out);
    StreamBytes::writeUInt(out, cRef, 4);
}

void ObjectRevisionWithRefCountFNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = CompactID(git_);
    oid.Read(stream);
    const uint8_t flags = StreamBytes::readU8(stream);
    fHasOidReferences = flags & 1;
    fHasOsidReferences = (flags >> 1) & 1;
    cRef = flags >> 2;
}

void ObjectRevisionWithRefCountFNDX::WriteFn(Stream& body, Stream& file) {
    // A larger count would be cut to its low 6 bits without a word.
    if (cRef > MAX_REF_COUNT)
        throw std::runtime_error("Reference count does not fit ObjectRevisionWithRefCountFNDX");
    FileNode::WriteFn(body, file);
    oid.Write(body);
    StreamBytes::writeU8(body, static_cast<uint8_t>(uint8_t(fHasOidReferences) |
                                                    uint8_t(fHasOsidReferences) << 1 | cRef << 2));
}

void ObjectRevisionWithRefCount2FNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = CompactID(git_);
    oid.Read(stream);
    const uint32_t flags = StreamBytes::readU32(stream);
    fHasOidReferences = flags & 1;
    fHasOsidReferences = (flags >> 1) & 1;
    cRef = StreamBytes::readU32(stream);
}

void ObjectRevisionWithRefCount2FNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    oid.Write(body);
    StreamBytes::writeUInt(body, uint32_t(fHasOidReferences) | uint32_t(fHasOsidReferences) << 1, 4);
    StreamBytes::writeUInt(body, cRef, 4);
}

void ObjectDeclarationFileDataWithRefCountFNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oid = CompactID(git_);
    oid.Read(stream);
    jci = StreamBytes::readU16(stream);
    value1 = StreamBytes::readU32(stream);
    cRef = StreamBytes::readU32(stream);
    guid = StreamBytes::readGuid(stream);
    value2 = StreamBytes::readU32(stream);
    value3 = StreamBytes::readU32(stream);
}

void ObjectDeclarationFileDataWithRefCountFNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    oid.Write(body);
    StreamBytes::writeUInt(body, jci, 2);
    StreamBytes::writeUInt(body, value1, 4);
    StreamBytes::writeUInt(body, cRef, 4);
    StreamBytes::writeGuid(body, guid);
    StreamBytes::writeUInt(body, value2, 4);
    StreamBytes::writeUInt(body, value3, 4);
}

ObjectDeclaration2RefCountFND::ObjectDeclaration2RefCountFND(uint32_t stpFormat, uint32_t cbFormat,
                                                             std::shared_ptr<GlobalIdentificationTable> git)
    : ObjectDeclaration2RefCountFND() {
    stpFormat_ = stpFormat;
    cbFormat_ = cbFormat;
    git_ = std::move(git);
}

void ObjectDeclaration2RefCountFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    body = ObjectDeclaration2Body();
    body.Read(stream, git_);
    cRef = StreamBytes::readU8(stream);
}

void ObjectDeclaration2RefCountFND::WriteFn(Stream& out, Stream& file) {
    FileNode::WriteFn(out, file);
    body.Write(out);
    StreamBytes::writeU8(out, cRef);
}

ObjectDeclaration2LargeRefCountFND::ObjectDeclaration2LargeRefCountFND(
    uint32_t stpFormat, uint32_t cbFormat, std::shared_ptr<GlobalIdentificationTable> git)
    : ObjectDeclaration2LargeRefCountFND() {
    stpFormat_ = stpFormat;
    cbFormat_ = cbFormat;
    git_ = std::move(git);
}

void ObjectDeclaration2LargeRefCountFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    body = ObjectDeclaration2Body();
    body.Read(stream, git_);
    cRef = StreamBytes::readU32(stream);
}

void ObjectDeclaration2LargeRefCountFND::WriteFn(Stream& out, Stream& file) {
    FileNode::WriteFn(out, file);
    body.Write(out);
    StreamBytes::writeUInt(out, cRef, 4);
}

namespace {

// The inner declaration is read with the outer node's header values and
// table; the outer node shares its reference.
template <class Inner>
std::shared_ptr<Inner> readInner(FileNode& outer, Stream& stream) {
    auto inner = std::make_shared<Inner>(outer.GetStpFormat(), outer.GetCbFormat(), outer.GetGIT());
    inner->SetBaseType(outer.GetBaseType());
    inner->SetReadLimit(outer.GetReadLimit());
    inner->ReadFn(stream);
    return inner;
}

void writeInner(ReadOnlyObjectDeclarationFileNode& outer, Stream& body, Stream& file) {
    if (!outer.inner) throw std::runtime_error("Read-only object declaration has no declaration to write");
    outer.inner->WriteFn(body, file);
    outer.SetStpFormat(outer.inner->GetStpFormat());
    outer.SetCbFormat(outer.inner->GetCbFormat());
    StreamBytes::writeBytes(body, outer.md5Hash.data(), outer.md5Hash.size());
}

template <class Inner>
Inner& innerAs(const std::shared_ptr<ObjectDeclarationFileNode>& inner) {
    auto* typed = dynamic_cast<Inner*>(inner.get());
    if (!typed) throw std::runtime_error("Read-only object declaration holds a declaration of another kind");
    return *typed;
}

}  // namespace

ReadOnlyObjectDeclaration2RefCountFND::ReadOnlyObjectDeclaration2RefCountFND()
    : ReadOnlyObjectDeclarationFileNode(FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND,
                                        BASETYPE_DATA_REF) {
    inner = std::make_shared<ObjectDeclaration2RefCountFND>();
}

void ReadOnlyObjectDeclaration2RefCountFND::ReadFn(Stream& stream) {
    inner = readInner<ObjectDeclaration2RefCountFND>(*this, stream);
    chunkRef_ = inner->GetFndChunkRef();
    StreamBytes::readExact(stream, md5Hash.data(), md5Hash.size());
}

void ReadOnlyObjectDeclaration2RefCountFND::WriteFn(Stream& body, Stream& file) {
    writeInner(*this, body, file);
}

unsigned ReadOnlyObjectDeclaration2RefCountFND::GetRefCount() const {
    return inner ? inner->GetRefCount() : 0;
}

ObjectDeclaration2RefCountFND& ReadOnlyObjectDeclaration2RefCountFND::declaration() const {
    return innerAs<ObjectDeclaration2RefCountFND>(inner);
}

ReadOnlyObjectDeclaration2LargeRefCountFND::ReadOnlyObjectDeclaration2LargeRefCountFND()
    : ReadOnlyObjectDeclarationFileNode(FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND,
                                        BASETYPE_DATA_REF) {
    inner = std::make_shared<ObjectDeclaration2LargeRefCountFND>();
}

void ReadOnlyObjectDeclaration2LargeRefCountFND::ReadFn(Stream& stream) {
    inner = readInner<ObjectDeclaration2LargeRefCountFND>(*this, stream);
    chunkRef_ = inner->GetFndChunkRef();
    StreamBytes::readExact(stream, md5Hash.data(), md5Hash.size());
}

void ReadOnlyObjectDeclaration2LargeRefCountFND::WriteFn(Stream& body, Stream& file) {
    writeInner(*this, body, file);
}

unsigned ReadOnlyObjectDeclaration2LargeRefCountFND::GetRefCount() const {
    return inner ? inner->GetRefCount() : 0;
}

ObjectDeclaration2LargeRefCountFND& ReadOnlyObjectDeclaration2LargeRefCountFND::declaration() const {
    return innerAs<ObjectDeclaration2LargeRefCountFND>(inner);
}

namespace {

// The OID of a stored CompactID word: the table resolves it where it lies,
// as it resolves the words of an ID stream, without making a CompactID.
UUIDex resolveCompact(const unsigned char* stored, const GlobalIdentificationTable* table) {
    if (!table) return UUIDex(UUID(), stored[0]);
    UUIDex oid;
    table->ResolveStored(stored, 1, &oid);
    return oid;
}

}  // namespace

bool declaration_from_bytes(uint32_t header, const unsigned char* body, size_t available,
                            const GlobalIdentificationTable* table, DeclarationFields& out) {
    const uint32_t type = FileNode::HeaderId(header);
    const uint32_t size = FileNode::HeaderSize(header);
    const uint32_t stpFormat = FileNode::HeaderStpFormat(header);
    const uint32_t cbFormat = FileNode::HeaderCbFormat(header);
    const uint32_t baseType = FileNode::HeaderBaseType(header);
    if (size < FileNode::HEADER_SIZE) return false;
    // What the node's reader may take: its own bytes, and no more than the
    // store holds.
    const size_t room = std::min<size_t>(size - FileNode::HEADER_SIZE, available);
    size_t at = 0;

    // An oid, a JCID and the flags byte, then the count in `countBytes`.
    const auto readBody2 = [&](size_t countBytes) {
        const size_t reference = FileNodeChunkReference::EncodedSize(stpFormat, cbFormat);
        if (reference + ObjectDeclaration2Body::SIZE + countBytes > room) return false;
        out.propSet = body;
        out.stpFormat = stpFormat;
        out.cbFormat = cbFormat;
        at = reference;
        out.oid = resolveCompact(body + at, table);
        out.jcid.SetValue(loadU32(body + at + 4));
        at += ObjectDeclaration2Body::SIZE;
        out.refCount = countBytes == 1 ? body[at] : loadU32(body + at);
        at += countBytes;
        return true;
    };

    out = DeclarationFields();
    out.fileNodeId = type;
    switch (type) {
        case FileNodeIDs::ObjectDeclaration2RefCountFND:
        case FileNodeIDs::ObjectDeclaration2LargeRefCountFND:
        case FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND:
        case FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND: {
            // The reference comes first, as the header's base type says.
            if (baseType != FileNode::BASETYPE_DATA_REF && baseType != FileNode::BASETYPE_LIST_REF)
                return false;
            const bool large = type == FileNodeIDs::ObjectDeclaration2LargeRefCountFND ||
                               type == FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND;
            if (!readBody2(large ? 4 : 1)) return false;
            // A read-only declaration ends with the hash of the object's data.
            if (type == FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND ||
                type == FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND) {
                if (room - at < 16) return false;
            }
            return true;
        }
        case FileNodeIDs::ObjectDeclarationFileData3RefCountFND:
        case FileNodeIDs::ObjectDeclarationFileData3LargeRefCountFND: {
            // No reference: the object's data is named by the two texts.
            if (baseType != FileNode::BASETYPE_NO_REF) return false;
            const size_t countBytes = type == FileNodeIDs::ObjectDeclarationFileData3RefCountFND ? 1 : 4;
            if (8 + countBytes > room) return false;
            out.oid = resolveCompact(body, table);
            out.jcid.SetValue(loadU32(body + 4));
            out.refCount = countBytes == 1 ? body[8] : loadU32(body + 8);
            at = 8 + countBytes;
            const auto text = [&](const unsigned char*& where, size_t& bytes) {
                if (room - at < 4) return false;
                const uint64_t length = uint64_t{loadU32(body + at)} * 2;
                if (length > room - at - 4) return false;
                where = body + at + 4;
                bytes = static_cast<size_t>(length);
                at += 4 + bytes;
                return true;
            };
            return text(out.fileDataReference, out.fileDataReferenceBytes) &&
                   text(out.extension, out.extensionBytes);
        }
        default:
            return false;
    }
}

}  // namespace Korvanth::MSONESTORE
