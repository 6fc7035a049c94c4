#pragma once
// The page index of a section file: its section node lists page series, and
// each page series lists page metadata objects and page object spaces side
// by side. These functions read that index from the stored objects of the
// section's current revision without building the section's tree.

#include <map>
#include <memory>
#include <vector>

#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ObjectSpaceObject;
class RevisionManifestList;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class JcidPageMetaData;
class JcidSectionNode;

using ObjectMap = std::map<UUIDex, std::shared_ptr<MSONESTORE::ObjectSpaceObject>>;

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

// Whether the list holds, besides its current revision, another head
// revision that has or had the current revision's role and context.
bool stripped(MSONESTORE::RevisionManifestList& list);
bool stripped(MSONESTORE::StreamOS& stream, const UUIDex& osid);

}  // namespace Korvanth::MSONE
