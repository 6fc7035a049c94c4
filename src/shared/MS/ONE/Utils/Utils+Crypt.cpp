#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/Utils+Crypt.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

namespace {

const char* kLogProject = "di_vav_uvu";

constexpr unsigned short kSectionNode = 7;
constexpr unsigned short kPageMetaData = 48;
constexpr unsigned short kSectionMetaData = 49;
constexpr uint32_t kTopologyCreationTimeStamp = 0x18001C65;

bool isKind(const ObjectPtr& object, unsigned short index) {
    return object && object->GetJCID().GetIndex() == index;
}

UUID mapped(IdentifierMap& ids, const UUID& old) {
    auto found = ids.find(old);
    if (found != ids.end()) return found->second;
    const UUID fresh = UUID::Create();
    ids[old] = fresh;
    return fresh;
}

// Reads the object into its class, lets `change` edit it and puts the
// object written from the node in its place.
template <class Node, class Change>
void rewrite(ObjectPtr& object, Change change) {
    auto node = create_as<Node>(object);
    if (!node) return;
    change(*node);
    object = node->GetObjectSpaceObject();
}

}  // namespace

void _section_node_crypt(ObjectPtr& object) {
    if (!isKind(object, kSectionNode)) return;
    rewrite<JcidSectionNode>(
        object, [](JcidSectionNode& node) { node.SetNotebookManagementEntityGuid(UUID::Create()); });
}

void _section_node_rebuild_nmeg(ObjectPtr& object, IdentifierMap& ids) {
    if (!isKind(object, kSectionNode)) return;
    rewrite<JcidSectionNode>(object, [&](JcidSectionNode& node) {
        node.SetNotebookManagementEntityGuid(mapped(ids, node.GetNotebookManagementEntityGuid()));
    });
}

void _section_node_rebuild_hyperlinkguid(ObjectPtr& object, IdentifierMap& ids) {
    if (!isKind(object, kSectionMetaData)) return;
    rewrite<JcidSectionMetaData>(object, [&](JcidSectionMetaData& node) {
        node.SetHyperlinkEntityGuid(mapped(ids, node.GetHyperlinkEntityGuid()));
    });
}

void _page_metadata_rebuild_nmeg(ObjectPtr& object, IdentifierMap& ids) {
    if (!isKind(object, kPageMetaData)) return;
    rewrite<JcidPageMetaData>(object, [&](JcidPageMetaData& node) {
        node.SetNotebookManagementEntityGuid(mapped(ids, node.GetNotebookManagementEntityGuid()));
    });
}

void _page_metadata_encrypt(ObjectPtr& object, bool encrypt) {
    if (!encrypt || !isKind(object, kPageMetaData)) return;
    rewrite<JcidPageMetaData>(object, [](JcidPageMetaData& node) {
        node.SetIsEncrypted(true);
        node.UnmarkCachedTitleString();
        node.UnmarkTopologyCreationTimeStamp();
    });
}

void _page_metadata_decrypt(ObjectPtr& object, const DateTime& now, PageIdentityMap& pages, bool restore) {
    if (!isKind(object, kPageMetaData)) return;
    rewrite<JcidPageMetaData>(object, [&](JcidPageMetaData& node) {
        node.UnmarkIsEncrypted();
        const UUID entity = node.GetNotebookManagementEntityGuid();
        if (!restore) {
            // The page's own metadata keeps its creation time: that is what
            // the section's copy gets back.
            PageIdentity& identity = pages[entity];
            identity.title = node.GetCachedTitleString();
            identity.hasCreationTime = node.HasProperty(kTopologyCreationTimeStamp);
            identity.creationTime = node.GetTopologyCreationTimeStamp();
            if (!identity.hasCreationTime) node.SetTopologyCreationTimeStamp(now);
            return;
        }
        auto found = pages.find(entity);
        if (found == pages.end()) {
            KLOG(kLogProject, 1) << "_page_metadata_decrypt: Could not find page title for nmeg" << EndL;
            node.SetTopologyCreationTimeStamp(now);
            return;
        }
        node.SetCachedTitleString(found->second.title);
        node.SetTopologyCreationTimeStamp(found->second.hasCreationTime ? found->second.creationTime : now);
    });
}

// ------------------------------------------------------------------ converters

MSONESTORE::ObjectConverter _oso_convert(IdentifierMap& ids) {
    IdentifierMap* shared = &ids;
    return [shared](MSONESTORE::ObjectConverterScope& scope) {
        _section_node_crypt(scope.object);
        _section_node_rebuild_nmeg(scope.object, *shared);
    };
}

MSONESTORE::ObjectConverter _oso_convert_regen_nmegs(IdentifierMap& ids) {
    IdentifierMap* shared = &ids;
    return [shared](MSONESTORE::ObjectConverterScope& scope) {
        _section_node_crypt(scope.object);
        _section_node_rebuild_nmeg(scope.object, *shared);
        _page_metadata_rebuild_nmeg(scope.object, *shared);
        _section_node_rebuild_hyperlinkguid(scope.object, *shared);
    };
}

MSONESTORE::ObjectConverter _oso_recrypt() {
    auto ids = std::make_shared<IdentifierMap>();
    return [ids](MSONESTORE::ObjectConverterScope& scope) {
        _section_node_crypt(scope.object);
        _section_node_rebuild_nmeg(scope.object, *ids);
    };
}

MSONESTORE::ObjectConverter _oso_encrypt(MSONESTORE::StreamOS& source) {
    auto ids = std::make_shared<IdentifierMap>();
    MSONESTORE::StreamOS* store = &source;
    return [ids, store](MSONESTORE::ObjectConverterScope& scope) {
        _section_node_crypt(scope.object);
        _section_node_rebuild_nmeg(scope.object, *ids);
        _page_metadata_encrypt(scope.object, MSONESTORE::is_root_osid(*store, scope.osid));
    };
}

MSONESTORE::ObjectConverter _oso_decrypt(MSONESTORE::StreamOS& source) {
    auto ids = std::make_shared<IdentifierMap>();
    auto pages = std::make_shared<PageIdentityMap>();
    const DateTime now = DateTime::NowUTC();
    MSONESTORE::StreamOS* store = &source;
    return [ids, pages, now, store](MSONESTORE::ObjectConverterScope& scope) {
        _section_node_crypt(scope.object);
        _section_node_rebuild_nmeg(scope.object, *ids);
        _page_metadata_decrypt(scope.object, now, *pages, MSONESTORE::is_root_osid(*store, scope.osid));
    };
}

// ------------------------------------------------------------------ entry points

void copy_regen_all_nmeg_and_compress(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                                      UUIDex& osid, IdentifierMap& ids) {
    MSONESTORE::copy_and_compress(source, destination, osid, _oso_convert_regen_nmegs(ids));
}

void copy_regen_all_nmeg_and_compress(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination) {
    IdentifierMap ids;
    MSONESTORE::copy_and_compress(source, destination, _oso_convert_regen_nmegs(ids));
}

void compress_encrypt(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                      std::shared_ptr<MSONESTORE::ISecurityContext> context) {
    MSONESTORE::compress_encrypt(source, destination, std::move(context), _oso_encrypt(source));
}

void compress_decrypt(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                      std::shared_ptr<MSONESTORE::ISecurityContext> context) {
    MSONESTORE::compress_decrypt(source, destination, std::move(context), _oso_decrypt(source));
}

void compress_recrypt(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                      std::shared_ptr<MSONESTORE::ISecurityContext> sourceContext,
                      std::shared_ptr<MSONESTORE::ISecurityContext> destinationContext) {
    MSONESTORE::compress_recrypt(source, destination, std::move(sourceContext), std::move(destinationContext),
                                 _oso_recrypt());
}

}  // namespace Korvanth::MSONE
