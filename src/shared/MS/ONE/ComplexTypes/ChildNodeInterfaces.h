#pragma once
// Typed child lists hold these interfaces rather than bare format objects, so
// only a node kind allowed in a list can be put there; each one leads back to
// its format object.

namespace Korvanth::MSONE {

class FormatObject;

class IChildNodeInterface {
public:
    virtual ~IChildNodeInterface() = default;
    virtual FormatObject* AsFormatObject() = 0;
};

// A null interface pointer gives null.
template <class Interface>
FormatObject* as_format_object(Interface* node) {
    return node != nullptr ? node->AsFormatObject() : nullptr;
}

// The children of a page node.
class IChildNodeOfPage : public virtual IChildNodeInterface {
public:
    explicit operator FormatObject*() { return AsFormatObject(); }
};

// The content of an outline element.
class IContentChildNodeOfOutline : public virtual IChildNodeInterface {
public:
    explicit operator FormatObject*() { return AsFormatObject(); }
};

// What may sit under an outline, an outline group or an outline element.
class IChildNodeOfOutline : public virtual IChildNodeInterface {
public:
    explicit operator FormatObject*() { return AsFormatObject(); }
};

class IChildNodeOfTableCell : public virtual IChildNodeInterface {
public:
    explicit operator FormatObject*() { return AsFormatObject(); }
};

class ITableCellNode : public virtual IChildNodeInterface {
public:
    explicit operator FormatObject*() { return AsFormatObject(); }
};

}  // namespace Korvanth::MSONE
