#pragma once
// The node classes the factory creates, one per JCID it knows. Until a class
// gets its own hand-written rules (binding into typed child lists, change
// gathering, validation, merge rules), it is its accessor class on the node
// frame: it reads and writes every property, binds and lists every object it
// references, cuts and restores children, and cannot tell which of two
// versions is newer. A class that gets its own unit replaces its line here.

#include <memory>
#include <typeinfo>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/PageNode.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyleObject.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONE {

class IFormatObjectFactory;

// Every JCID class of the factory but the picture container 13, which builds
// on the picture container 14, and the four shared classes below.
#define KORVANTH_MSONE_FRAME_NODES(X) \
    X(OutlineNode)                    \
    X(OutlineElementNode)             \
    X(ImageNode)                      \
    X(NumberListNode)                 \
    X(InkNode)                        \
    X(OutlineGroup)                   \
    X(TableNode)                      \
    X(TableRowNode)                   \
    X(TableCellNode)                  \
    X(EmbeddedFileNode)               \
    X(EmbeddedFileContainer)          \
    X(PictureContainer14)             \
    X(InkContainer)                   \
    X(InkStroke)

#define KORVANTH_MSONE_DECLARE_FRAME_NODE(Name)                  \
    class Jcid##Name : public NodeFrame<Jcid##Name##Generated> { \
    public:                                                      \
        Jcid##Name() = default;                                  \
    };
KORVANTH_MSONE_FRAME_NODES(KORVANTH_MSONE_DECLARE_FRAME_NODE)
#undef KORVANTH_MSONE_DECLARE_FRAME_NODE

// Picture containers of the 2007 layout (JCID index 0x0016 and its three
// variants) read like those of 2010; the JCID stays 0x00080039 until read.
class JcidPictureContainer13 : public JcidPictureContainer14 {
public:
    JcidPictureContainer13() = default;
};

// The objects a page shares among its nodes. They are read-only: never
// merged, never given new identifiers, changed only while new.
class JcidInkStrokeProperties : public NodeFrame<JcidInkStrokePropertiesGenerated>,
                                public IInkStrokeProperties {
public:
    JcidInkStrokeProperties() = default;
    FormatObject* AsFormatObject() override { return this; }
    bool IsReadOnly() const override { return true; }
};

// Who created or last changed a node: a name and initials.
class AuthorDescriptor {
public:
    void SetAuthorName(const String& name) { name_ = name; }
    void SetAuthorInitials(const String& initials) { initials_ = initials; }
    const String& GetAuthorName() const { return name_; }
    const String& GetAuthorInitials() const { return initials_; }

private:
    String name_;
    String initials_;
};

class JcidReadOnlyPersistablePropertyContainerForAuthor
    : public NodeFrame<JcidReadOnlyPersistablePropertyContainerForAuthorGenerated>,
      public IReadOnlyPersistablePropertyContainerForAuthor {
public:
    JcidReadOnlyPersistablePropertyContainerForAuthor() = default;
    FormatObject* AsFormatObject() override { return this; }
    bool IsReadOnly() const override { return true; }
    // Name and initials equal, code unit by code unit.
    bool EqualToAuthorDescriptor(const AuthorDescriptor& descriptor) const;
    void CopyDataFromAuthorDescriptor(const AuthorDescriptor& descriptor);
};

// The class the frame asks the factory for when it binds a reference of a
// node of JCID `jcidValue` through property `propertyId`: the entries of a
// table of contents are its sections; anything else is decided by the
// referenced object's own JCID (a generic object when none is known).
const std::type_info& reference_type_hint(unsigned jcidValue, uint32_t propertyId);

// The word a node of that JCID uses in its binding messages ("PageNode").
const char* node_kind_word(unsigned jcidValue);

}  // namespace Korvanth::MSONE
