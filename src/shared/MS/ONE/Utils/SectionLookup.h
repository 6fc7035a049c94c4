#pragma once
// Finding a page's entry in a section's page index from the stored objects of
// one revision: the page series that lists the page, the section's copy of
// the page's metadata, the last page series, and the first metadata below an
// object. Results are new nodes owned by the caller (or the stored objects
// themselves); nothing is bound.
//
// These live in a namespace of their own beside the facade's page index, so
// that the two can be folded together without clashing.

#include <memory>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"

namespace Korvanth::MSONE {
class JcidPageMetaData;
class JcidPageSeriesNode;
}  // namespace Korvanth::MSONE

namespace Korvanth::MSONE::pageindex {

using ObjectPtr = std::shared_ptr<MSONESTORE::ObjectSpaceObject>;

inline constexpr unsigned short kSectionNodeIndex = 0x0007;
inline constexpr unsigned short kPageSeriesIndex = 0x0008;
inline constexpr unsigned short kPageMetaDataIndex = 0x0030;

// The stored object read into its node class when it is of class Node, else
// null.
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

// The first page series (ascending OID) that lists `osid`; when `metadataOut`
// is given and the series lists metadata, it receives the page's metadata
// object through that series (null when the series pairs none with it; an
// identifier the map lacks throws std::out_of_range).
ObjectPtr find_page_series_oso(const ObjectMap& objects, const UUIDex& osid, ObjectPtr* metadataOut);
// The section's metadata of the page: the object under the identifier
// derived from `osid` in `direct`, else the one a page series of `index`
// pairs with it; null when neither.
ObjectPtr find_page_metadata_oso(const ObjectMap& index, const ObjectMap& direct, const UUIDex& osid);
ObjectPtr find_page_metadata_oso(const ObjectMap& objects, const UUIDex& osid);
std::unique_ptr<JcidPageMetaData> find_page_metadata(const ObjectMap& objects, const UUIDex& osid);
// The first page metadata object reachable from `oid`, or null.
std::unique_ptr<JcidPageMetaData> find_first_page_metadata(const ObjectMap& objects, const UUIDex& oid);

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

// The page series that lists `osid`, bound over `objects`; `metadataOut`,
// when given, receives the page's metadata object (left untouched when there
// is none).
BoundNode<JcidPageSeriesNode> find_page_series(const ObjectMap& objects, const UUIDex& osid,
                                               ObjectPtr* metadataOut);
// The page series the section node lists last, bound over `objects`; empty
// when the section has none (or there is no section node).
BoundNode<JcidPageSeriesNode> find_page_series_last(const ObjectMap& objects);

}  // namespace Korvanth::MSONE::pageindex
