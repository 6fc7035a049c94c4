#pragma once
// An image on a page or in an outline element. Its pixels are a file of the
// section, named by its picture container; an image may have a second, web
// picture container. An image added from a local file waits with the file's
// path (and upload state 1) until the section's file processing stores it.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTagStateOwner.h"
#include "shared/MS/ONE/ComplexTypes/PictureContainer.h"
#include "shared/MS/ONE/Generated/JcidImageNodeGenerated.h"

namespace Korvanth::MSONE {

class JcidImageNode : public NodeFrame<JcidImageNodeGenerated>,
                      public INoteTagStateParent,
                      public INoteTagStateOwnerNode {
public:
    JcidImageNode();
    ~JcidImageNode() override;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger&) override { return true; }
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    // The containers are not cut from an image.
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
    JcidPictureContainer14* CreateWebPictureContainer();
    // The same, naming the stored file and its extension.
    JcidPictureContainer14* CreatePictureContainer(const UUID& file, const String& extension);
    JcidPictureContainer14* CreateWebPictureContainer(const UUID& file, const String& extension);
    JcidPictureContainer14* Picture() const;
    JcidPictureContainer14* WebPicture() const;

    const String& GetPendingImagePath() const { return pendingImagePath_; }
    void SetPendingImagePath(const String& path) { pendingImagePath_ = path; }

private:
    String pendingImagePath_;
    NoteTagStateOwner tags_;
};

}  // namespace Korvanth::MSONE
