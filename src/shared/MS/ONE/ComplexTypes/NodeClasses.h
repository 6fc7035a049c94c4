#pragma once
// The node classes the factory creates, one per JCID it knows. Until a class
// gets its own hand-written rules (binding into typed child lists, change
// gathering, validation, merge rules), it is its accessor class on the node
// frame: it reads and writes every property, binds and lists every object it
// references, cuts and restores children, and cannot tell which of two
// versions is newer. A class that gets its own unit replaces its line here.

#include <memory>
#include <typeinfo>

#include "shared/MS/ONE/ComplexTypes/Author.h"
#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"
#include "shared/MS/ONE/ComplexTypes/ImageNode.h"
#include "shared/MS/ONE/ComplexTypes/InkNode.h"
#include "shared/MS/ONE/ComplexTypes/InkStroke.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/ComplexTypes/NumberListNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyleObject.h"
#include "shared/MS/ONE/ComplexTypes/PictureContainer.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/TableNode.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONE {

class IFormatObjectFactory;

// The JCID classes that have no unit of their own yet.
#define KORVANTH_MSONE_FRAME_NODES(X) \
    X(SectionNode)                    \
    X(PageSeriesNode)                 \
    X(PageNode)                       \
    X(TitleNode)                      \
    X(PageMetaData)                   \
    X(SectionMetaData)                \
    X(ConflictPageMetaData)           \
    X(VersionHistoryContent)          \
    X(VersionProxy)                   \
    X(VersionHistoryMetaData)         \
    X(PersistablePropertyContainerForTOCSection)

#define KORVANTH_MSONE_DECLARE_FRAME_NODE(Name)                  \
    class Jcid##Name : public NodeFrame<Jcid##Name##Generated> { \
    public:                                                      \
        Jcid##Name() = default;                                  \
    };
KORVANTH_MSONE_FRAME_NODES(KORVANTH_MSONE_DECLARE_FRAME_NODE)
#undef KORVANTH_MSONE_DECLARE_FRAME_NODE

// The content root of a page object space.
class JcidPageManifestNode : public NodeFrame<JcidPageManifestNodeGenerated> {
public:
    JcidPageManifestNode() = default;
    // The page node among the manifest's children, or null.
    JcidPageNode* GetPageNode();
};

// The version-metadata root of a page: who changed the page last and when.
class JcidRevisionMetaData : public NodeFrame<JcidRevisionMetaDataGenerated> {
public:
    JcidRevisionMetaData() = default;
    // Keeps the stored identifier of the most recent author in step with the
    // author object.
    void GatherChanges() override;
};

// The table of contents keeps the factory it was made by (may be empty).
class JcidPersistablePropertyContainerForTOC
    : public NodeFrame<JcidPersistablePropertyContainerForTOCGenerated> {
public:
    JcidPersistablePropertyContainerForTOC() = default;
    explicit JcidPersistablePropertyContainerForTOC(std::shared_ptr<IFormatObjectFactory> factory)
        : factory_(std::move(factory)) {}
    std::shared_ptr<IFormatObjectFactory> Factory() const { return factory_; }

private:
    std::shared_ptr<IFormatObjectFactory> factory_;
};

// The class the frame asks the factory for when it binds a reference of a
// node of JCID `jcidValue` through property `propertyId`: the entries of a
// table of contents are its sections; anything else is decided by the
// referenced object's own JCID (a generic object when none is known).
const std::type_info& reference_type_hint(unsigned jcidValue, uint32_t propertyId);

// The word a node of that JCID uses in its binding messages ("PageNode").
const char* node_kind_word(unsigned jcidValue);

}  // namespace Korvanth::MSONE
