#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestWrite.h"

#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroup.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"

namespace Korvanth::MSONESTORE {

namespace {

bool hasOverrides(const std::shared_ptr<ObjectInfoDependencyOverrideData>& data) {
    return data && (data->C8BitOverrides() > 0 || data->C32BitOverrides() > 0);
}

void writeOverrides(FileNodeList& list, const std::shared_ptr<ObjectInfoDependencyOverrideData>& data) {
    if (!hasOverrides(data)) return;
    ObjectInfoDependencyOverridesFND node;
    node.data = data;
    list.WriteNext(&node);
}

// Writes the group as an object group list of its own and gives the group the
// list's identifier and reference.
void writeObjectGroupList(StreamOS& stream, RevisionManifest::ObjectGroup& group) {
    ObjectGroupList groupList;
    if (group.id != UUIDex::Empty()) groupList.SetObjectGroupID(group.id);
    groupList.GetObjectGroupMutable().GetObjectsMutable() = group.objects;
    // The overrides get their CompactIDs from the group's table before the
    // table is written, so that the table holds every GUID they name.
    for (const auto& data : group.overrides)
        groupList.GetObjectGroup().ResolveCompactIDsInDepOverrides(stream, data);
    groupList.Write(stream);
    group.id = groupList.GetObjectGroupID();
    group.reference = groupList.GetReference();
}

}  // namespace

void RevisionManifestNew::WriteContent(StreamOS& stream) {
    if (contentWritten_) return;
    // The pending overrides go with the first group still to be written;
    // each such group ends with at most one override data.
    for (auto& group : newObjectGroups_) {
        if (group.reference) continue;
        group.overrides.push_back(_convert(newDependencyOverrides_));
        _normalize(group.overrides);
        newDependencyOverrides_.clear();
    }
    for (const auto& object : looseObjects_)
        if (object) object->SetEncryptionData(encryptionData_);
    writtenGroups_.clear();
    for (size_t i = 0; i < newObjectGroups_.size(); ++i)
        if (!newObjectGroups_[i].reference) writtenGroups_.push_back(i);
    contentWritten_ = true;
    writtenLoose_ = revision_manifest_write_2010_content(stream, *this, newObjectGroups_, looseObjects_,
                                                         newDependencyOverrides_);
}

void RevisionManifestNew::Write(StreamOS& stream, FileNodeList& list) {
    WriteContent(stream);
    revision_manifest_write_2007(stream, list, *this, newObjectGroups_, looseObjects_,
                                 newDependencyOverrides_);
    revision_manifest_write_2010_nodes(stream, list, *this, newObjectGroups_, writtenLoose_, rootReferences_);
}

void RevisionManifestNew::WriteSettled(bool written) {
    if (!written) {
        // The groups written in the transaction that failed are written
        // again: their lists' nodes were never counted.
        for (const size_t i : writtenGroups_)
            if (i < newObjectGroups_.size()) newObjectGroups_[i].reference.reset();
        writtenGroups_.clear();
        writtenLoose_ = ObjectGroup();
        contentWritten_ = false;
        return;
    }
    // Only a committed write empties what was to be written.
    if (writtenLoose_.reference) objectGroups_.push_back(writtenLoose_);
    for (const auto& group : newObjectGroups_) objectGroups_.push_back(group);
    newObjectGroups_.clear();
    looseObjects_.clear();
    newDependencyOverrides_.clear();
    writtenLoose_ = ObjectGroup();
    writtenGroups_.clear();
    contentWritten_ = false;
    mutable_ = false;
}

void revision_manifest_write_2007(StreamOS& stream, FileNodeList& list, RevisionManifest& revision,
                                  const std::vector<RevisionManifest::ObjectGroup>&,
                                  const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                                  const std::vector<DependencyOverride>& overrides) {
    if (stream.header()->isSection2010()) return;
    revision_manifest_validate(revision);

    ObjectGroup group;
    for (const auto& object : objects)
        if (object) group.GetObjectsMutable().push_back(object);

    const RoleAndContext declared = revision.GetRoleAndContextOriginal();
    RevisionManifestStart4FND start;
    start.rid = revision.GetRid();
    if (revision.GetRidDependent() != UUIDex::Empty()) start.ridDependent = revision.GetRidDependent();
    start.RevisionRole = static_cast<uint32_t>(declared.role);
    list.WriteNext(&start);

    _revision_manifest_write_encryption(stream, revision, list);

    // Every identifier the revision's nodes carry as a CompactID must be in
    // the table written with it: the overrides' and the roots' GUIDs enter the
    // table before it is written (a root registered afterwards would get an
    // index the written table lacks and read back as the zero GUID).
    auto data = _convert(overrides);
    group.ResolveCompactIDsInDepOverrides(stream, data);
    std::vector<CompactID> rootIds;
    rootIds.reserve(revision.GetRootObjectReferences().size());
    for (const auto& root : revision.GetRootObjectReferences())
        rootIds.push_back(group.GetGIT()->CreateCompactID(root.oid));

    DataSignatureGroupDefinitionFND signature(UUIDex::Generate());
    group.Write(&list, stream, &signature, stream.hashedChunkList());

    writeOverrides(list, data);

    const auto& roots = revision.GetRootObjectReferences();
    for (size_t i = 0; i < roots.size(); ++i) {
        RootObjectReference2FNDX node;
        node.oidRootCompact = rootIds[i];
        node.oidRoot = roots[i].oid;
        node.RootRole = static_cast<uint32_t>(roots[i].role);
        list.WriteNext(&node);
    }

    revision_manifest_write_end(stream, revision, list);

    // The start node of this layout has no context. The declaration follows
    // the revision, at list level, where both list readers apply it to the
    // revision; inside the revision the full reader would refuse it.
    if (declared.context != RoleAndContext::DefaultContext) {
        RevisionRoleAndContextDeclarationFND node;
        node.base.rid = revision.GetRid();
        node.base.RevisionRole = static_cast<uint32_t>(declared.role);
        node.gctxid = declared.context;
        list.WriteNext(&node);
    }
}

RevisionManifest::ObjectGroup revision_manifest_write_2010_content(
    StreamOS& stream, RevisionManifest& revision, std::vector<RevisionManifest::ObjectGroup>& groups,
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
    const std::vector<DependencyOverride>& overrides) {
    RevisionManifest::ObjectGroup loose;
    if (!stream.header()->isSection2010()) return loose;
    revision_manifest_validate(revision);

    if (!objects.empty() || !overrides.empty()) {
        loose.objects = objects;
        if (!overrides.empty()) loose.overrides.push_back(_convert(overrides));
        writeObjectGroupList(stream, loose);
    }
    for (auto& group : groups)
        if (!group.reference) writeObjectGroupList(stream, group);

    stream.hashedChunkList()->Write(stream);
    return loose;
}

void revision_manifest_write_2010_nodes(StreamOS& stream, FileNodeList& list, RevisionManifest& revision,
                                        const std::vector<RevisionManifest::ObjectGroup>& groups,
                                        const RevisionManifest::ObjectGroup& loose,
                                        std::vector<RootReference>& roots) {
    if (!stream.header()->isSection2010()) return;
    revision_manifest_validate(revision);

    const RoleAndContext declared = revision.GetRoleAndContextOriginal();
    RevisionManifestStart6FND start;
    start.rid = revision.GetRid();
    start.SetIsEncrypted(revision.IsEncrypted());
    if (revision.GetRidDependent() != UUIDex::Empty()) start.ridDependent = revision.GetRidDependent();
    start.RevisionRole = static_cast<uint32_t>(declared.role);
    if (declared.context == RoleAndContext::DefaultContext) {
        list.WriteNext(&start);
        revision.SetRid(start.rid);
    } else {
        RevisionManifestStart7FND start7;
        start7.base = start;
        start7.gctxid = declared.context;
        list.WriteNext(&start7);
        revision.SetRid(start7.base.rid);
    }

    _revision_manifest_write_encryption(stream, revision, list);

    auto writeGroup = [&list](const RevisionManifest::ObjectGroup& group) {
        list.WriteNext(group.reference.get());
        for (const auto& data : group.overrides) writeOverrides(list, data);
    };
    for (const auto& group : groups) writeGroup(group);
    if (loose.reference) writeGroup(loose);

    for (auto& root : roots) {
        RootObjectReference3FND node;
        node.oidRoot = root.oid;
        node.RootRole = static_cast<uint32_t>(root.role);
        list.WriteNext(&node);
        root.oid = node.oidRoot;
    }

    revision_manifest_write_end(stream, revision, list);
}

void _revision_manifest_write_encryption(StreamOS&, const RevisionManifest& revision, FileNodeList& list) {
    // Dependent revisions of a protected chain take their base's key.
    if (!revision.IsEncrypted() || revision.GetRidDependent() != UUIDex::Empty()) return;
    ObjectDataEncryptionKeyV2FNDX node;
    node.SetEncryptionData(revision.GetEncryptionData());
    list.WriteNext(&node);
}

void revision_manifest_write_end(StreamOS&, RevisionManifest&, FileNodeList& list) {
    RevisionManifestEndFND end;
    list.WriteNext(&end);
}

void revision_manifest_copy(FileNodeList& source, FileNodeList& destination) {
    walk(source, [&destination](FileNode* node, bool& stop) {
        destination.WriteNext(node);
        stop = node->GetFileNodeId() == FileNodeIDs::RevisionManifestEndFND;
    });
}

void revision_manifest_skip(FileNodeList& list) {
    walk(list, [](FileNode* node, bool& stop) {
        stop = node->GetFileNodeId() == FileNodeIDs::RevisionManifestEndFND;
    });
}

}  // namespace Korvanth::MSONESTORE
