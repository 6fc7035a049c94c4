#include "common/PellaryNS/Model/MWModel/MWPage/MWPageNodeLookup.h"

#include <list>

#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageNode.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/UtilsNS/KRUUID.h"

namespace {

using namespace Korvanth::MSONE;

template <class Node>
Node* findBelow(FormatObject* node, const Korvanth::UUIDex& id, int depth) {
    if (!node || depth > MWPageNodeLookup::kMaxDepth) return nullptr;
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) {
        if (auto* match = dynamic_cast<Node*>(child))
            if (match->GetOid() == id) return match;
        if (auto* found = findBelow<Node>(child, id, depth + 1)) return found;
    }
    return nullptr;
}

std::optional<Korvanth::UUIDex> parse(const std::string& text) {
    const KRUUIDex id = KRUUIDex::newWithString(text);
    if (id.isZero()) return std::nullopt;
    return id.copyXX();
}

FormatObject* pageNode(const std::shared_ptr<PageObjectSpace>& space) {
    if (!space) return nullptr;
    auto manifest = space->PageManifestNode();
    return manifest ? manifest->GetPageNode() : nullptr;
}

}  // namespace

namespace MWPageNodeLookup {

JcidRichTextOENode* _getTextNodeRecursive(FormatObject* node, const std::string& pageObjectId) {
    const auto id = parse(pageObjectId);
    return id ? findBelow<JcidRichTextOENode>(node, *id, 0) : nullptr;
}

JcidRichTextOENode* _getTextNode(const std::shared_ptr<PageObjectSpace>& space,
                                 const std::string& pageObjectId) {
    return _getTextNodeRecursive(pageNode(space), pageObjectId);
}

JcidEmbeddedFileNode* _getAttachmentFileNodeRecursive(FormatObject* node, const std::string& pageObjectId) {
    const auto id = parse(pageObjectId);
    return id ? findBelow<JcidEmbeddedFileNode>(node, *id, 0) : nullptr;
}

JcidEmbeddedFileNode* _getAttachmentFileNode(const std::shared_ptr<PageObjectSpace>& space,
                                             const std::string& pageObjectId) {
    return _getAttachmentFileNodeRecursive(pageNode(space), pageObjectId);
}

}  // namespace MWPageNodeLookup
