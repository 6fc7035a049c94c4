#pragma once
// Interfaces of the objects that every node of a page shares through its tree
// root (paragraph styles, ink styles, note-tag definitions, authors) and the
// descriptors that ask for them. The node classes implement them; the format
// object base and the object spaces only pass them around, so here they carry
// just what those need: the way back to the format object.

namespace Korvanth::MSONE {

class FormatObject;

// Value types that describe a shared object; defined with the node classes.
class StyleDescriptor;
class InkStyleDescriptor;
class TagDefinitionDescriptor;
class AuthorDescriptor;

class IParagraphStyleObject {
public:
    virtual ~IParagraphStyleObject() = default;
    virtual FormatObject* AsFormatObject() = 0;
};

class IInkStrokeProperties {
public:
    virtual ~IInkStrokeProperties() = default;
    virtual FormatObject* AsFormatObject() = 0;
};

class INoteTagSharedDefinitionContainer {
public:
    virtual ~INoteTagSharedDefinitionContainer() = default;
    virtual FormatObject* AsFormatObject() = 0;
};

class IReadOnlyPersistablePropertyContainerForAuthor {
public:
    virtual ~IReadOnlyPersistablePropertyContainerForAuthor() = default;
    virtual FormatObject* AsFormatObject() = 0;
};

}  // namespace Korvanth::MSONE
