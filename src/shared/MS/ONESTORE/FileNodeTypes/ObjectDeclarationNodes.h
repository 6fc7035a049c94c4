#pragma once
// File nodes that declare objects, or carry them over into a revision.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectDeclarationFileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ReadOnlyObjectDeclarationFileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectDeclaration.h"

namespace Korvanth::MSONESTORE {

// 0x02D: object declared in tables of contents and version-1 sections,
// cRef in one byte.
class ObjectDeclarationWithRefCountFNDX : public ObjectSpaceObjectFileNode {
public:
    ObjectDeclarationWithRefCountFNDX()
        : ObjectSpaceObjectFileNode(FileNodeIDs::ObjectDeclarationWithRefCountFNDX, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    JCID GetJCID() const override { return body.GetJCID(); }
    UUIDex GetOID() const override { return body.oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return GetFndChunkRef(); }
    bool HasOidReferences() const override { return body.fHasOidReferences; }
    bool HasOsidReferences() const override { return body.fHasOsidReferences; }
    unsigned GetRefCount() const override { return cRef; }

    ObjectDeclarationWithRefCountBody body;
    uint8_t cRef = 0;
};

// 0x02E: the same with cRef in four bytes.
class ObjectDeclarationWithRefCount2FNDX : public ObjectSpaceObjectFileNode {
public:
    ObjectDeclarationWithRefCount2FNDX()
        : ObjectSpaceObjectFileNode(FileNodeIDs::ObjectDeclarationWithRefCount2FNDX, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    JCID GetJCID() const override { return body.GetJCID(); }
    UUIDex GetOID() const override { return body.oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return GetFndChunkRef(); }
    bool HasOidReferences() const override { return body.fHasOidReferences; }
    bool HasOsidReferences() const override { return body.fHasOsidReferences; }
    unsigned GetRefCount() const override { return cRef; }

    ObjectDeclarationWithRefCountBody body;
    uint32_t cRef = 0;
};

// 0x041: an object of an earlier revision carried over, flags and a 6-bit
// cRef in one byte. A revision node names no type: GetJCID is empty.
class ObjectRevisionWithRefCountFNDX : public ObjectSpaceObjectFileNode {
public:
    static constexpr uint8_t MAX_REF_COUNT = 0x3F;

    ObjectRevisionWithRefCountFNDX()
        : ObjectSpaceObjectFileNode(FileNodeIDs::ObjectRevisionWithRefCountFNDX, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    // Throws std::runtime_error when cRef does not fit its 6 bits.
    void WriteFn(Stream& body, Stream& file) override;

    JCID GetJCID() const override { return JCID::CreateEmpty(); }
    UUIDex GetOID() const override { return oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return GetFndChunkRef(); }
    bool HasOidReferences() const override { return fHasOidReferences; }
    bool HasOsidReferences() const override { return fHasOsidReferences; }
    unsigned GetRefCount() const override { return cRef; }

    CompactID oid;
    bool fHasOidReferences = false;
    bool fHasOsidReferences = false;
    uint8_t cRef = 0;
};

// 0x042: the same with a flags word and a four-byte cRef.
class ObjectRevisionWithRefCount2FNDX : public ObjectSpaceObjectFileNode {
public:
    ObjectRevisionWithRefCount2FNDX()
        : ObjectSpaceObjectFileNode(FileNodeIDs::ObjectRevisionWithRefCount2FNDX, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    JCID GetJCID() const override { return JCID::CreateEmpty(); }
    UUIDex GetOID() const override { return oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return GetFndChunkRef(); }
    bool HasOidReferences() const override { return fHasOidReferences; }
    bool HasOsidReferences() const override { return fHasOsidReferences; }
    unsigned GetRefCount() const override { return cRef; }

    CompactID oid;
    bool fHasOidReferences = false;
    bool fHasOsidReferences = false;
    uint32_t cRef = 0;
};

// 0x079: met in files, never created. Its uninterpreted fields are kept and
// written back as read.
class ObjectDeclarationFileDataWithRefCountFNDX : public ObjectSpaceObjectFileNode {
public:
    ObjectDeclarationFileDataWithRefCountFNDX()
        : ObjectSpaceObjectFileNode(FileNodeIDs::ObjectDeclarationFileDataWithRefCountFNDX,
                                    BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    JCID GetJCID() const override { return JCID::CreateWithIndex(jci); }
    UUIDex GetOID() const override { return oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return GetFndChunkRef(); }
    bool HasOidReferences() const override { return false; }
    bool HasOsidReferences() const override { return false; }
    unsigned GetRefCount() const override { return cRef; }

    CompactID oid;
    uint16_t jci = 0;
    uint32_t value1 = 0;
    uint32_t cRef = 0;
    UUID guid;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
};

// 0x0A4: object declared in 2010 sections, cRef in one byte.
class ObjectDeclaration2RefCountFND : public ObjectDeclarationFileNode {
public:
    ObjectDeclaration2RefCountFND()
        : ObjectDeclarationFileNode(FileNodeIDs::ObjectDeclaration2RefCountFND, BASETYPE_DATA_REF) {}
    ObjectDeclaration2RefCountFND(uint32_t stpFormat, uint32_t cbFormat,
                                  std::shared_ptr<GlobalIdentificationTable> git);
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override { return cRef; }

    uint8_t cRef = 0;
};

// 0x0A5: the same with cRef in four bytes.
class ObjectDeclaration2LargeRefCountFND : public ObjectDeclarationFileNode {
public:
    ObjectDeclaration2LargeRefCountFND()
        : ObjectDeclarationFileNode(FileNodeIDs::ObjectDeclaration2LargeRefCountFND, BASETYPE_DATA_REF) {}
    ObjectDeclaration2LargeRefCountFND(uint32_t stpFormat, uint32_t cbFormat,
                                       std::shared_ptr<GlobalIdentificationTable> git);
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override { return cRef; }

    uint32_t cRef = 0;
};

// 0x0C4: read-only object of 2010 sections: an inner 0x0A4 and the MD5 of
// the object's data.
class ReadOnlyObjectDeclaration2RefCountFND : public ReadOnlyObjectDeclarationFileNode {
public:
    ReadOnlyObjectDeclaration2RefCountFND();
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override;
    ObjectDeclaration2RefCountFND& declaration() const;
};

// 0x0C5: the same with an inner 0x0A5.
class ReadOnlyObjectDeclaration2LargeRefCountFND : public ReadOnlyObjectDeclarationFileNode {
public:
    ReadOnlyObjectDeclaration2LargeRefCountFND();
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override;
    ObjectDeclaration2LargeRefCountFND& declaration() const;
};

// What an object read from a file takes of the node that declares it, read
// where the node's bytes lie instead of through a node object.
struct DeclarationFields {
    uint32_t fileNodeId = 0;
    JCID jcid;
    UUIDex oid;
    uint32_t refCount = 0;
    // The property set's reference as stored: its formats and first byte;
    // null for declarations without one (file data).
    const unsigned char* propSet = nullptr;
    uint32_t stpFormat = 0;
    uint32_t cbFormat = 0;
    // File data declarations: the reference text and the extension,
    // UTF-16LE where they lie.
    const unsigned char* fileDataReference = nullptr;
    size_t fileDataReferenceBytes = 0;
    const unsigned char* extension = nullptr;
    size_t extensionBytes = 0;
};

// Decodes the node that FileNodeList::PeekNext gave (its header, its body and
// the bytes of the store from there) when it declares an object of a 2010
// section and every field lies within both its Size and the store, resolving
// the OID through `table` (none: the zero GUID) as the node's reader does.
// False for any other node, and for one whose fields do not fit: reading it
// as a node then reports what is wrong with it, as it always has.
bool declaration_from_bytes(uint32_t header, const unsigned char* body, size_t available,
                            const GlobalIdentificationTable* table, DeclarationFields& out);

}  // namespace Korvanth::MSONESTORE
