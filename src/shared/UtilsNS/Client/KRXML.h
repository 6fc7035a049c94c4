#pragma once
// A small XML document model over libxml2: what the request clients need to
// build request bodies and read XML and SOAP answers.
//
// A KRXMLNode keeps the document it belongs to alive. Parsing drops text that
// is only whitespace between elements (the SOAP layer takes the last child of
// an element and must not get the line break before its end tag), loads no
// external DTD or entity and substitutes no entity, so an answer cannot make
// the parser read files or the network.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/KRException.h"

using KRXMLNodePtr = std::shared_ptr<class KRXMLNode>;

class KRXMLNode {
public:
    // A new element (no attributes) in a document of its own.
    static KRXMLNodePtr newWithName(const std::string& name);
    static KRXMLNodePtr newWithName(const std::string& name, const std::string& value);
    static KRXMLNodePtr newWithName(const std::string& name, const std::vector<KRXMLNodePtr>& children);
    // One element parsed from text; none when the text is not one.
    static KRXMLNodePtr newWithString(const std::string& text);

    bool isElement() const;
    // The qualified name ("s:Body") and the name without prefix ("Body").
    std::string name() const;
    std::string localName() const;
    std::optional<std::string> namespaceURI() const;
    // The text content of the node and everything below it.
    std::string stringValue() const;
    std::optional<std::string> attribute(const std::string& name) const;
    void setAttribute(const std::string& name, const std::string& value);
    // Declares `prefix` for `uri` on this element.
    void addNamespace(const std::string& prefix, const std::string& uri);

    std::vector<KRXMLNodePtr> children() const;
    // None when there is no child.
    KRXMLNodePtr firstChild() const;
    KRXMLNodePtr lastChild() const;
    // Appends copies of the nodes, in their order.
    void addChildren(const std::vector<KRXMLNodePtr>& nodes);

    // The nodes the XPath selects with this node as context; throws
    // KRXMLBadElementException when the expression is not valid.
    std::vector<KRXMLNodePtr> elemsForXPath(const std::string& xpath) const;

    // XML text; empty elements as one self-closing tag.
    std::string compactString() const;
    std::string prettyString() const;

    // The libxml2 node and document (for this layer's own code).
    void* rawNode() const { return node_; }
    const std::shared_ptr<void>& rawDocument() const { return document_; }
    KRXMLNode(std::shared_ptr<void> document, void* node) : document_(std::move(document)), node_(node) {}

private:
    std::string serialise(bool pretty) const;
    std::shared_ptr<void> document_;
    void* node_;
};

class KRXMLDocument {
public:
    // Parses the text; throws KRXMLInvalidStringException with the text and
    // the parser's error when it is not well-formed XML.
    static std::shared_ptr<KRXMLDocument> newWithString(const std::string& text);
    KRXMLNodePtr rootElement() const;

    explicit KRXMLDocument(std::shared_ptr<void> document) : document_(std::move(document)) {}

private:
    std::shared_ptr<void> document_;
};

// Text that is not XML.
class KRXMLInvalidStringException : public KRException {
public:
    KRXMLInvalidStringException(std::string string, const KRError& error);
    const std::string& string() const { return string_; }

private:
    std::string string_;
};

// An element that is not what was expected, or an XPath that failed on it.
class KRXMLBadElementException : public KRException {
public:
    explicit KRXMLBadElementException(KRXMLNodePtr element,
                                      const std::optional<KRError>& error = std::nullopt);
    const KRXMLNodePtr& element() const { return element_; }

private:
    KRXMLNodePtr element_;
};
