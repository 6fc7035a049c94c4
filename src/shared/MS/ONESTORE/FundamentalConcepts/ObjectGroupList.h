#pragma once
// One object group list of a 2010 section: a file node list holding a group's
// global identification table and object declarations between an
// ObjectGroupStartFND and an ObjectGroupEndFND.

#include <memory>

#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroup.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class ObjectGroupListReferenceFND;
class StreamOS;

class ObjectGroupList {
public:
    ObjectGroupList();
    ~ObjectGroupList();

    const ObjectGroup& GetObjectGroup() const { return group_; }
    ObjectGroup& GetObjectGroupMutable() { return group_; }
    bool HasData() const { return group_.HasData(); }

    // The revision's encryption data, given to every object read.
    std::shared_ptr<EncryptionData> GetEncryptionData() const { return encryptionData_; }
    void SetEncryptionData(std::shared_ptr<EncryptionData> data) { encryptionData_ = std::move(data); }

    const UUIDex& GetObjectGroupID() const { return groupId_; }
    void SetObjectGroupID(const UUIDex& id) { groupId_ = id; }
    std::shared_ptr<ObjectGroupListReferenceFND> GetReference() const { return reference_; }

    // Reads the list the reference points to.
    void Read(StreamOS& stream, std::shared_ptr<ObjectGroupListReferenceFND> reference);
    // Writes a new list at the end of the file and keeps a new reference to it.
    void Write(StreamOS& stream);

private:
    ObjectGroup group_;
    UUIDex dataSignatureGroup_;
    std::shared_ptr<EncryptionData> encryptionData_;
    std::shared_ptr<ObjectGroupListReferenceFND> reference_;
    UUIDex groupId_;
};

}  // namespace Korvanth::MSONESTORE
