#pragma once
// File nodes of global identification tables.

#include <cstdint>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

// 0x021: opens a table in tables of contents and version-1 sections.
class GlobalIdTableStartFNDX : public FileNode {
public:
    GlobalIdTableStartFNDX() : FileNode(FileNodeIDs::GlobalIdTableStartFNDX, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    uint8_t Reserved = 0;
};

// 0x022: opens a table in 2010 sections.
class GlobalIdTableStart2FND : public FileNode {
public:
    GlobalIdTableStart2FND() : FileNode(FileNodeIDs::GlobalIdTableStart2FND, BASETYPE_NO_REF) {}
};

// 0x024: one entry.
class GlobalIdTableEntryFNDX : public FileNode {
public:
    GlobalIdTableEntryFNDX() : FileNode(FileNodeIDs::GlobalIdTableEntryFNDX, BASETYPE_NO_REF) {}
    GlobalIdTableEntryFNDX(uint32_t index, const UUID& guid) : GlobalIdTableEntryFNDX() {
        this->index = index;
        this->guid = guid;
    }
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    uint32_t index = 0;
    UUID guid;
};

// 0x025: an entry taken from the dependency table under another index.
class GlobalIdTableEntry2FNDX : public FileNode {
public:
    GlobalIdTableEntry2FNDX() : FileNode(FileNodeIDs::GlobalIdTableEntry2FNDX, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    uint32_t iIndexMapFrom = 0;
    uint32_t iIndexMapTo = 0;
};

// 0x026: a run of entries copied from the dependency table.
class GlobalIdTableEntry3FNDX : public FileNode {
public:
    GlobalIdTableEntry3FNDX() : FileNode(FileNodeIDs::GlobalIdTableEntry3FNDX, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    uint32_t iIndexCopyFromStart = 0;
    uint32_t cEntriesToCopy = 0;
    uint32_t iIndexCopyToStart = 0;
};

// 0x028: closes a table.
class GlobalIdTableEndFNDX : public FileNode {
public:
    GlobalIdTableEndFNDX() : FileNode(FileNodeIDs::GlobalIdTableEndFNDX, BASETYPE_NO_REF) {}
};

}  // namespace Korvanth::MSONESTORE
