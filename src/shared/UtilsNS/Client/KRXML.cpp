#include "shared/UtilsNS/Client/KRXML.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>

namespace {

std::shared_ptr<void> own(xmlDocPtr document) {
    return std::shared_ptr<void>(document, [](void* d) { xmlFreeDoc(static_cast<xmlDocPtr>(d)); });
}

xmlNodePtr raw(const KRXMLNode& node) {
    return static_cast<xmlNodePtr>(node.rawNode());
}
xmlDocPtr doc(const KRXMLNode& node) {
    return static_cast<xmlDocPtr>(node.rawDocument().get());
}

const xmlChar* x(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string text(const xmlChar* value) {
    return value ? reinterpret_cast<const char*>(value) : "";
}

// Parse options for outside text: whitespace-only text dropped, no network,
// no entity substitution, no DTD loading; libxml2's own size limits stay on.
constexpr int kParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

KRError lastParseError() {
    const xmlError* error = xmlGetLastError();
    std::string message = error && error->message ? error->message : "The XML text cannot be parsed.";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return KRError("libxml2", error ? error->code : 0, message);
}

xmlDocPtr parse(const std::string& textIn) {
    if (textIn.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    xmlResetLastError();
    return xmlReadMemory(textIn.data(), static_cast<int>(textIn.size()), nullptr, "UTF-8", kParseOptions);
}

KRXMLNodePtr newElementDocument(const std::string& name) {
    xmlDocPtr document = xmlNewDoc(x("1.0"));
    auto owner = own(document);
    xmlNodePtr element = xmlNewDocNode(document, nullptr, x(name), nullptr);
    xmlDocSetRootElement(document, element);
    return std::make_shared<KRXMLNode>(owner, element);
}

}  // namespace

KRXMLNodePtr KRXMLNode::newWithName(const std::string& name) {
    return newElementDocument(name);
}

KRXMLNodePtr KRXMLNode::newWithName(const std::string& name, const std::string& value) {
    auto element = newElementDocument(name);
    xmlNodeAddContentLen(raw(*element), x(value), static_cast<int>(value.size()));
    return element;
}

KRXMLNodePtr KRXMLNode::newWithName(const std::string& name, const std::vector<KRXMLNodePtr>& children) {
    auto element = newElementDocument(name);
    element->addChildren(children);
    return element;
}

KRXMLNodePtr KRXMLNode::newWithString(const std::string& textIn) {
    xmlDocPtr document = parse(textIn);
    if (!document) return nullptr;
    auto owner = own(document);
    xmlNodePtr root = xmlDocGetRootElement(document);
    return root ? std::make_shared<KRXMLNode>(owner, root) : nullptr;
}

bool KRXMLNode::isElement() const {
    return raw(*this)->type == XML_ELEMENT_NODE;
}

std::string KRXMLNode::name() const {
    const xmlNodePtr node = raw(*this);
    const std::string local = text(node->name);
    if (node->ns && node->ns->prefix) return text(node->ns->prefix) + ":" + local;
    return local;
}

std::string KRXMLNode::localName() const {
    // Elements made with a prefixed name but no declared namespace keep the
    // prefix in their name: the local name is what follows the colon.
    const std::string full = text(raw(*this)->name);
    const size_t colon = full.find(':');
    return colon == std::string::npos ? full : full.substr(colon + 1);
}

std::optional<std::string> KRXMLNode::namespaceURI() const {
    const xmlNodePtr node = raw(*this);
    if (!node->ns || !node->ns->href) return std::nullopt;
    return text(node->ns->href);
}

std::string KRXMLNode::stringValue() const {
    xmlChar* content = xmlNodeGetContent(raw(*this));
    std::string result = text(content);
    xmlFree(content);
    return result;
}

std::optional<std::string> KRXMLNode::attribute(const std::string& name) const {
    if (!isElement()) return std::nullopt;
    xmlChar* value = xmlGetProp(raw(*this), x(name));
    if (!value) return std::nullopt;
    std::string result = text(value);
    xmlFree(value);
    return result;
}

void KRXMLNode::setAttribute(const std::string& name, const std::string& value) {
    xmlSetProp(raw(*this), x(name), x(value));
}

void KRXMLNode::addNamespace(const std::string& prefix, const std::string& uri) {
    xmlNsPtr ns = xmlNewNs(raw(*this), x(uri), prefix.empty() ? nullptr : x(prefix));
    // An element whose name carries the prefix now belongs to it.
    const std::string full = text(raw(*this)->name);
    if (ns && !prefix.empty() && full.rfind(prefix + ":", 0) == 0) {
        xmlNodeSetName(raw(*this), x(full.substr(prefix.size() + 1)));
        xmlSetNs(raw(*this), ns);
    }
}

std::vector<KRXMLNodePtr> KRXMLNode::children() const {
    std::vector<KRXMLNodePtr> result;
    for (xmlNodePtr child = raw(*this)->children; child; child = child->next)
        result.push_back(std::make_shared<KRXMLNode>(rawDocument(), child));
    return result;
}

KRXMLNodePtr KRXMLNode::firstChild() const {
    xmlNodePtr child = raw(*this)->children;
    return child ? std::make_shared<KRXMLNode>(rawDocument(), child) : nullptr;
}

KRXMLNodePtr KRXMLNode::lastChild() const {
    xmlNodePtr child = xmlGetLastChild(raw(*this));
    return child ? std::make_shared<KRXMLNode>(rawDocument(), child) : nullptr;
}

void KRXMLNode::addChildren(const std::vector<KRXMLNodePtr>& nodes) {
    for (const auto& node : nodes) {
        if (!node) continue;
        // A copy in this document, with the namespaces it uses declared.
        xmlNodePtr copy = xmlDocCopyNode(raw(*node), doc(*this), 1);
        if (copy) xmlAddChild(raw(*this), copy);
    }
    xmlReconciliateNs(doc(*this), raw(*this));
}

std::vector<KRXMLNodePtr> KRXMLNode::elemsForXPath(const std::string& xpath) const {
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc(*this)),
                                                                             xmlXPathFreeContext);
    if (!context) throw KRXMLBadElementException(std::make_shared<KRXMLNode>(*this));
    context->node = raw(*this);
    // The failure is reported by the exception, not printed.
    context->error = [](void*, xmlErrorPtr) {};
    xmlResetLastError();
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
        xmlXPathEvalExpression(x(xpath), context.get()), xmlXPathFreeObject);
    if (!found) throw KRXMLBadElementException(std::make_shared<KRXMLNode>(*this), lastParseError());
    std::vector<KRXMLNodePtr> result;
    if (found->type == XPATH_NODESET && found->nodesetval) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i)
            result.push_back(std::make_shared<KRXMLNode>(rawDocument(), found->nodesetval->nodeTab[i]));
    }
    return result;
}

std::string KRXMLNode::serialise(bool pretty) const {
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    xmlNodeDump(buffer.get(), doc(*this), raw(*this), 0, pretty ? 1 : 0);
    return text(xmlBufferContent(buffer.get()));
}

std::string KRXMLNode::compactString() const {
    return serialise(false);
}
std::string KRXMLNode::prettyString() const {
    return serialise(true);
}

std::shared_ptr<KRXMLDocument> KRXMLDocument::newWithString(const std::string& textIn) {
    xmlDocPtr document = parse(textIn);
    if (!document) throw KRXMLInvalidStringException(textIn, lastParseError());
    return std::make_shared<KRXMLDocument>(own(document));
}

KRXMLNodePtr KRXMLDocument::rootElement() const {
    xmlNodePtr root = xmlDocGetRootElement(static_cast<xmlDocPtr>(document_.get()));
    return root ? std::make_shared<KRXMLNode>(document_, root) : nullptr;
}

KRXMLInvalidStringException::KRXMLInvalidStringException(std::string string, const KRError& error)
    : KRException(error), string_(std::move(string)) {}

KRXMLBadElementException::KRXMLBadElementException(KRXMLNodePtr element, const std::optional<KRError>& error)
    : KRException(error ? "error occured: " + error->localizedDescription() : "Unexpected xml element.",
                  error),
      element_(std::move(element)) {}
