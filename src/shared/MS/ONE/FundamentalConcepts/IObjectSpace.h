#pragma once
// What a format object may ask of the tree it lives in: fresh identifiers,
// the root for a role, and the registries for what a page's nodes share
// (styles, ink styles, tag definitions, authors).

#include <memory>

#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class IFormatObject;
class FormatObject;

class IObjectSpace {
public:
    virtual ~IObjectSpace() = default;

    virtual void SendDeletedToTreeRoot(IFormatObject* object) = 0;
    virtual void SendRestoredToTreeRoot(IFormatObject* object) = 0;
    virtual UUIDex GetNextId() = 0;
    virtual void RegisterId(UUIDex id) = 0;
    virtual void RegisterStyleInTreeRoot(IParagraphStyleObject* style) = 0;
    virtual void RegisterAuthorInTreeRoot(IReadOnlyPersistablePropertyContainerForAuthor* author) = 0;
    virtual void RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer* definition) = 0;
    virtual IParagraphStyleObject* GetStyle(const StyleDescriptor& descriptor) = 0;
    virtual IReadOnlyPersistablePropertyContainerForAuthor* GetCurrentAuthor() = 0;
    virtual void RegisterInkStyleInTreeRoot(IInkStrokeProperties* style) = 0;
    virtual IInkStrokeProperties* GetInkStyle(InkStyleDescriptor* descriptor) = 0;
    virtual INoteTagSharedDefinitionContainer* GetTagDefinition(
        const TagDefinitionDescriptor& descriptor) = 0;
    virtual std::shared_ptr<FormatObject> ContentRoot() = 0;
    virtual std::shared_ptr<FormatObject> MetaDataRoot() = 0;
    virtual std::shared_ptr<FormatObject> VersionMetaDataRoot() = 0;
    // The object space's identifier; FormatObject::BelongsObjectSpace asks it.
    virtual const UUIDex& GetOSID() const = 0;
};

}  // namespace Korvanth::MSONE
