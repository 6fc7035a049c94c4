#pragma once
// File nodes of revision manifests and revision manifest lists.

#include <cstdint>
#include <memory>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/RootObjectFileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class ObjectInfoDependencyOverrideData;

// odcsDefault of a revision whose object data is encrypted.
inline constexpr uint16_t ODCS_DEFAULT_ENCRYPTED = 2;

// 0x01B: opens a revision in tables of contents and version-1 sections.
class RevisionManifestStart4FND : public FileNode {
public:
    RevisionManifestStart4FND() : FileNode(FileNodeIDs::RevisionManifestStart4FND, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    bool GetIsEncrypted() const { return odcsDefault == ODCS_DEFAULT_ENCRYPTED; }

    UUIDex rid;
    UUIDex ridDependent;
    uint64_t timeCreation = 0;
    uint32_t RevisionRole = 0;
    uint16_t odcsDefault = 0;
};

// 0x01C: closes a revision.
class RevisionManifestEndFND : public FileNode {
public:
    RevisionManifestEndFND() : FileNode(FileNodeIDs::RevisionManifestEndFND, BASETYPE_NO_REF) {}
};

// 0x01E: opens a revision in 2010 sections.
class RevisionManifestStart6FND : public FileNode {
public:
    static constexpr uint32_t BODY_SIZE = 46;

    RevisionManifestStart6FND() : FileNode(FileNodeIDs::RevisionManifestStart6FND, BASETYPE_NO_REF) {}
    RevisionManifestStart6FND(uint32_t stpFormat, uint32_t cbFormat,
                              std::shared_ptr<GlobalIdentificationTable> git);
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    bool GetIsEncrypted() const { return odcsDefault == ODCS_DEFAULT_ENCRYPTED; }
    void SetIsEncrypted(bool encrypted) { odcsDefault = encrypted ? ODCS_DEFAULT_ENCRYPTED : 0; }

    UUIDex rid;
    UUIDex ridDependent;
    uint32_t RevisionRole = 0;
    uint16_t odcsDefault = 0;
};

// 0x01F: a RevisionManifestStart6FND part followed by a context.
class RevisionManifestStart7FND : public FileNode {
public:
    RevisionManifestStart7FND() : FileNode(FileNodeIDs::RevisionManifestStart7FND, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
    bool GetIsEncrypted() const { return base.GetIsEncrypted(); }

    RevisionManifestStart6FND base;
    UUIDex gctxid;
};

// 0x059: the root object of a revision as a CompactID (tables of contents
// and version-1 sections). The CompactID read is kept and written back.
class RootObjectReference2FNDX : public RootObjectFileNode {
public:
    RootObjectReference2FNDX() : RootObjectFileNode(FileNodeIDs::RootObjectReference2FNDX, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    CompactID oidRootCompact;
};

// 0x05A: the root object of a revision as an extended GUID (2010 sections).
class RootObjectReference3FND : public RootObjectFileNode {
public:
    RootObjectReference3FND() : RootObjectFileNode(FileNodeIDs::RootObjectReference3FND, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;
};

// 0x05C: gives a revision a role.
class RevisionRoleDeclarationFND : public FileNode {
public:
    static constexpr uint32_t BODY_SIZE = 24;

    RevisionRoleDeclarationFND() : FileNode(FileNodeIDs::RevisionRoleDeclarationFND, BASETYPE_NO_REF) {}
    RevisionRoleDeclarationFND(uint32_t stpFormat, uint32_t cbFormat,
                               std::shared_ptr<GlobalIdentificationTable> git);
    RevisionRoleDeclarationFND(const RevisionRoleDeclarationFND& other) = default;
    // Copies rid and RevisionRole only.
    RevisionRoleDeclarationFND& operator=(const RevisionRoleDeclarationFND& other);
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex rid;
    uint32_t RevisionRole = 0;
};

// 0x05D: a RevisionRoleDeclarationFND part followed by a context.
class RevisionRoleAndContextDeclarationFND : public FileNode {
public:
    RevisionRoleAndContextDeclarationFND()
        : FileNode(FileNodeIDs::RevisionRoleAndContextDeclarationFND, BASETYPE_NO_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    RevisionRoleDeclarationFND base;
    UUIDex gctxid;
};

// 0x07C: its reference points at the encryption descriptor of a protected
// section.
class ObjectDataEncryptionKeyV2FNDX : public FileNode {
public:
    ObjectDataEncryptionKeyV2FNDX()
        : FileNode(FileNodeIDs::ObjectDataEncryptionKeyV2FNDX, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    // With a descriptor set: places it in a new block at the end of `file`
    // and references it. Without one: writes the reference as it was read,
    // which stays valid within the file it came from.
    void WriteFn(Stream& body, Stream& file) override;

    void SetEncryptionData(std::shared_ptr<EncryptionData> data) { encryptionData_ = std::move(data); }
    const std::shared_ptr<EncryptionData>& GetEncryptionData() const { return encryptionData_; }
    // A new descriptor read from the block the reference points at; null
    // when the descriptor reader reports failure.
    virtual std::shared_ptr<EncryptionData> ReadEncryptionData(Stream& stream);

private:
    std::shared_ptr<EncryptionData> encryptionData_;
};

// 0x084: reference-count overrides, inline after a nil reference or in the
// block the reference points at.
class ObjectInfoDependencyOverridesFND : public FileNode {
public:
    // Serialised data longer than this goes to a block of its own so that
    // the node stays within MAXSIZE.
    static constexpr uint64_t MAX_INLINE_DATA = 1008;

    ObjectInfoDependencyOverridesFND();
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    std::shared_ptr<ObjectInfoDependencyOverrideData> data;
};

}  // namespace Korvanth::MSONESTORE
