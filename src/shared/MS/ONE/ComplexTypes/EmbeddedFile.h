#pragma once
// A file attached to a page: the node shows it (icon or printout) and refers
// to an embedded-file container that names the stored file by GUID (or a
// linked file) with its extension, and maybe to a picture container for its
// icon or preview. A file attached from a local path waits with that path
// (and its picture's path) until the section's file processing stores it.

#include <functional>
#include <list>
#include <map>
#include <memory>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTagStateOwner.h"
#include "shared/MS/ONE/ComplexTypes/PictureContainer.h"
#include "shared/MS/ONE/Generated/JcidEmbeddedFileContainerGenerated.h"
#include "shared/MS/ONE/Generated/JcidEmbeddedFileNodeGenerated.h"

namespace Korvanth::MSONE {

class JcidEmbeddedFileContainer : public JcidEmbeddedFileContainerGenerated {
public:
    JcidEmbeddedFileContainer();
    ~JcidEmbeddedFileContainer() override;

    // When two versions meet in a merge, the other side's wins.
    int newer(FormatObject*) override { return 1; }
    void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override;
    // Sets the values again from the additional properties, the stored GUID
    // replaced through `remap` when it is a key (so that an attachment follows
    // its file when the section's identifiers are rebuilt). Counts as a change.
    void ApplyAdditionalProperties(std::map<UUID, UUID>& remap) override;
    void GetProperties(PropertyList& list) override;
    bool HasOidReferences() const override { return false; }
};

class JcidEmbeddedFileNode : public NodeFrame<JcidEmbeddedFileNodeGenerated>,
                             public INoteTagStateParent,
                             public INoteTagStateOwnerNode {
public:
    JcidEmbeddedFileNode();
    ~JcidEmbeddedFileNode() override;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger&) override { return true; }
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    std::function<void()> DeleteChild(const UUIDex&) override { return {}; }
    void DeleteFromCollections(UUIDex) override {}
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    int GetIndentLevel() override;
    FormatObject* merge(FormatObject* other, FormatObjectMerger& merger) override;
    void ReadNoteTagStates() override;

    // --- note tags (kept by the owner) -----------------------------------------
    NoteTagState* InsertTag(const TagDefinitionDescriptor& descriptor, int position) {
        return tags_.InsertTag(descriptor, position);
    }
    void InsertTag(NoteTagState* state, int position) { tags_.InsertTag(state, position); }
    void ReplaceTag(int index, const TagDefinitionDescriptor& descriptor) {
        tags_.ReplaceTag(index, descriptor);
    }
    std::function<void()> DeleteTag(NoteTagState* state) override { return tags_.DeleteTag(state); }
    NoteTagStateOwner& NoteTags() override { return tags_; }

    JcidPictureContainer14* CreatePictureContainer();
    JcidEmbeddedFileContainer* CreateEmbeddedFileContainer();
    // The same, naming the stored file and its extension.
    JcidPictureContainer14* CreatePictureContainer(const UUID& file, const String& extension);
    JcidEmbeddedFileContainer* CreateEmbeddedFileContainer(const UUID& file, const String& extension);
    JcidPictureContainer14* Picture() const;
    JcidEmbeddedFileContainer* File() const;

    const String& GetPendingFilePath() const { return pendingFilePath_; }
    void SetPendingFilePath(const String& path) { pendingFilePath_ = path; }
    const String& GetPendingPicturePath() const { return pendingPicturePath_; }
    void SetPendingPicturePath(const String& path) { pendingPicturePath_ = path; }

private:
    String pendingFilePath_;
    String pendingPicturePath_;
    NoteTagStateOwner tags_;
};

// The stored file's GUID (a linked file name is not consulted).
UUID embedded_id(const JcidEmbeddedFileContainer& container);

}  // namespace Korvanth::MSONE
