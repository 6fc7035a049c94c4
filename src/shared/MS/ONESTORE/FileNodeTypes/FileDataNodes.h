#pragma once
// File nodes of file data: declarations of objects whose data is a file, and
// the file data store.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileRefObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class StreamOS;

// 0x071: met in files, never created. Of its second string (a file name)
// only the extension is kept; the name written back is
// "Attachment_From_OneNote" followed by that extension.
class ObjectDeclarationFileData2RefCountFND : public FileRefObjectSpaceObjectFileNode {
public:
    static constexpr size_t RESERVED_SIZE = 22;

    ObjectDeclarationFileData2RefCountFND()
        : FileRefObjectSpaceObjectFileNode(FileNodeIDs::ObjectDeclarationFileData2RefCountFND,
                                           BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override { return cRef; }

    // Both directions keep the reserved bytes first and cRef after them.
    std::array<uint8_t, RESERVED_SIZE> reserved{};
    uint32_t cRef = 0;
};

// 0x072: file data declared in 2010 sections, cRef in one byte.
class ObjectDeclarationFileData3RefCountFND : public FileRefObjectSpaceObjectFileNode {
public:
    ObjectDeclarationFileData3RefCountFND()
        : FileRefObjectSpaceObjectFileNode(FileNodeIDs::ObjectDeclarationFileData3RefCountFND,
                                           BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override { return cRef; }

    uint8_t cRef = 0;
};

// 0x073: the same with cRef in four bytes.
class ObjectDeclarationFileData3LargeRefCountFND : public FileRefObjectSpaceObjectFileNode {
public:
    ObjectDeclarationFileData3LargeRefCountFND()
        : FileRefObjectSpaceObjectFileNode(FileNodeIDs::ObjectDeclarationFileData3LargeRefCountFND,
                                           BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    unsigned GetRefCount() const override { return cRef; }

    uint32_t cRef = 0;
};

// 0x090: its reference points at the file data store list.
class FileDataStoreListReferenceFND : public FileNode {
public:
    FileDataStoreListReferenceFND()
        : FileNode(FileNodeIDs::FileDataStoreListReferenceFND, BASETYPE_LIST_REF) {}
    FileDataStoreListReferenceFND(const FileDataStoreListReferenceFND& other) = default;
};

// 0x094: one file data store object, named by guidReference.
class FileDataStoreObjectReferenceFND : public FileNode {
public:
    FileDataStoreObjectReferenceFND()
        : FileNode(FileNodeIDs::FileDataStoreObjectReferenceFND, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    // The file data of the object at the node's reference; reads from the
    // store's file and must not outlive it. (Defined with the file data
    // store objects, Utils/FileDataStoreObject.cpp.)
    std::shared_ptr<std::istream> ReadFile(StreamOS& stream);
    // Writes `in` as a file data store object in a fresh block at the end of
    // the file and makes the node's reference point at it. guidReference is
    // the caller's.
    void WriteFile(std::istream& in, StreamOS& stream);

    UUID guidReference;
};

}  // namespace Korvanth::MSONESTORE
