#pragma once
// The page index of a section file: its section node lists page series, and
// each page series lists page metadata objects and page object spaces side
// by side. These functions read that index from the stored objects of the
// section's current revision without building the section's tree.

#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class Branch;
class ObjectSpaceObject;
class RevisionManifestList;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class Facade;
class FormatObject;
class JcidPageMetaData;
class JcidPageSeriesNode;
class JcidSectionNode;

using ObjectMap = MSONESTORE::ObjectsMap;
using ObjectPtr = std::shared_ptr<MSONESTORE::ObjectSpaceObject>;

// JCID indexes of the objects that make up the page index.
inline constexpr unsigned short kSectionNodeIndex = 0x0007;
inline constexpr unsigned short kPageSeriesIndex = 0x0008;
inline constexpr unsigned short kPageMetaDataIndex = 0x0030;

// The stored object read into its node class when it is of class Node, else
// null. Children are left unbound.
template <class Node>
std::unique_ptr<Node> create_as(const ObjectPtr& object) {
    if (!object) return {};
    std::unique_ptr<FormatObject> created(format_object_create(object, nullptr));
    if (auto* typed = dynamic_cast<Node*>(created.get())) {
        created.release();
        return std::unique_ptr<Node>(typed);
    }
    return {};
}

// A node with its children bound from a map; every node the binding made is
// freed with it. The map must outlive it.
template <class Node>
class BoundNode {
public:
    BoundNode() = default;
    BoundNode(std::unique_ptr<Node> node, const ObjectMap& objects) : node_(std::move(node)) {
        if (!node_) return;
        factory_ = std::make_unique<FormatObjectFactory4ObjectsMap>(objects);
        node_->BindChildren(factory_.get());
    }
    BoundNode(BoundNode&&) noexcept = default;
    BoundNode& operator=(BoundNode&&) = delete;
    ~BoundNode() {
        if (factory_)
            for (const auto& [id, made] : factory_->Cache()) delete made;
    }

    Node* get() const { return node_.get(); }
    Node* operator->() const { return node_.get(); }
    explicit operator bool() const { return node_ != nullptr; }
    // Takes ownership of a node created under this one.
    template <class T>
    T* keep(T* created) {
        if (created) extra_.emplace_back(created);
        return created;
    }

private:
    std::unique_ptr<Node> node_;
    std::unique_ptr<FormatObjectFactory4ObjectsMap> factory_;
    std::vector<std::unique_ptr<FormatObject>> extra_;
};

std::shared_ptr<MSONESTORE::ObjectSpaceObject> find_section_node_oso(const ObjectMap& objects);
std::unique_ptr<JcidSectionNode> find_section_node(const ObjectMap& objects);

// The metadata that belongs to page `osid` in a page series: the page's own
// derived identifier, or the first of a run of metadata objects that share
// one entity GUID. Empty when the series does not list the page. A run
// member that is missing or not page metadata ends the run.
UUIDex find_page_metadata_id(const MSONESTORE::ObjectSpaceObject& pageSeries, const UUIDex& osid,
                             IFormatObjectFactory& factory);
UUIDex find_page_metadata_id(const MSONESTORE::ObjectSpaceObject& pageSeries, const UUIDex& osid,
                             const ObjectMap& objects);

// The section's pages in the order they are shown, one entry per page, each
// with the metadata find_page_metadata_id pairs it with.
std::vector<aPage> pages(MSONESTORE::StreamOS& stream);
std::vector<UUIDex> pages_ids(MSONESTORE::StreamOS& stream);

// The section node the revision's content root names; null when that is no
// section node. std::out_of_range when the root or its object is missing.
std::unique_ptr<JcidSectionNode> find_section_node(const ObjectMap& objects,
                                                   const std::map<int, UUIDex>& roots);
// The page series the section lists last; null without section node or
// series. std::out_of_range when the series object is missing.
std::unique_ptr<JcidPageSeriesNode> find_page_series_last(const ObjectMap& objects);
// The page's metadata object through one page series; null when the series
// names none. std::out_of_range when the object it names is missing.
std::shared_ptr<MSONESTORE::ObjectSpaceObject> find_page_metadata_oso(
    const ObjectMap& objects, const MSONESTORE::ObjectSpaceObject& pageSeries, const UUIDex& osid);
// The first page metadata reachable from object `oid`, or null.
std::unique_ptr<JcidPageMetaData> find_first_page_metadata(const ObjectMap& objects, const UUIDex& oid);

// The page series that lists page `osid` (first in key order) and, when
// asked, the page's metadata object found through it (null when the series
// names none or names one the map lacks).
std::shared_ptr<MSONESTORE::ObjectSpaceObject> find_page_series_oso(
    const ObjectMap& objects, const UUIDex& osid,
    std::shared_ptr<MSONESTORE::ObjectSpaceObject>* metadataOut);
// The page series that lists `osid`, bound over `objects`; `metadataOut`,
// when given, receives the page's metadata object (left untouched when there
// is none).
BoundNode<JcidPageSeriesNode> find_page_series(const ObjectMap& objects, const UUIDex& osid,
                                               ObjectPtr* metadataOut);
// The page's metadata object: the one under its derived identifier in
// `direct`, else the one its page series in `index` names.
std::shared_ptr<MSONESTORE::ObjectSpaceObject> find_page_metadata_oso(const ObjectMap& index,
                                                                      const ObjectMap& direct,
                                                                      const UUIDex& osid);
std::shared_ptr<MSONESTORE::ObjectSpaceObject> find_page_metadata_oso(const ObjectMap& objects,
                                                                      const UUIDex& osid);
// That object as a node the caller owns; null when it is none.
std::unique_ptr<JcidPageMetaData> find_page_metadata(const ObjectMap& objects, const UUIDex& osid);

// Lists page `osid` in a new page series at the end of the section, with a
// copy of `source` as its metadata under the page's derived identifier.
// Returns the section node, the series and the metadata for the caller to
// write; the section's tree keeps owning them.
std::vector<std::shared_ptr<FormatObject>> add_page(JcidSectionNode& section, JcidPageMetaData& source,
                                                    const UUIDex& osid);

// Writes page `osid`'s entry in the section's index as a copy of `source`,
// as a new revision of the root object space on top of its current one.
// Throws std::runtime_error "Page is not listed in the section: " and the
// identifier, writing nothing, when no page series lists the page. The
// facade form writes through the facade's write callbacks.
void section_write_page_update(MSONESTORE::StreamOS& stream, const UUIDex& osid, JcidPageMetaData& source);
void section_write_page_update(Facade& facade, const UUIDex& osid, JcidPageMetaData& source);

// Gives the section a new entity GUID, written as a new revision of the
// root object space through the facade's write callbacks. Throws
// std::runtime_error "The section has no section node", writing nothing,
// when the content root is no section node.
void section_node_rebuild_nmeg(Facade& facade);

// The object trees of the facade's file, each JCID named by its class.
void trace(Facade& facade, std::ostream& out);
void trace(Facade& facade, const MSONESTORE::Branch& branch, std::ostream& out);

// Whether the list holds, besides its current revision, another head
// revision that has or had the current revision's role and context.
bool stripped(MSONESTORE::RevisionManifestList& list);
bool stripped(MSONESTORE::StreamOS& stream, const UUIDex& osid);

}  // namespace Korvanth::MSONE
