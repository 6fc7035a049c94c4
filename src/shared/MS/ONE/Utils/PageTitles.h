#pragma once
// The title of a page as the page shows it, and the two copies of it that
// are cached (in the page's metadata, and on the page node when the title
// came from the page's body), kept in step after edits, merges and repairs.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ObjectSpaceObject;
class RevisionManifestList;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class FormatObject;
class IChildNodeOfOutline;
class IFormatObjectFactory;
class JcidPageManifestNode;
class JcidPageMetaData;
class JcidPageNode;
class JcidPageSeriesNode;
class PageObjectSpace;

using TitleObjectMap = MSONESTORE::ObjectsMap;

// Whether the current revision's page metadata marks the page as deleted.
// A revision without a metadata root throws std::out_of_range; metadata
// that is no page metadata counts as not deleted.
bool page_deleted(MSONESTORE::RevisionManifestList& list);

// The first page metadata of the objects (in order), as a node the caller
// owns; null when there is none.
std::unique_ptr<JcidPageMetaData> find_page_metadata(
    const std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>& objects);
std::unique_ptr<JcidPageMetaData> find_page_metadata(const TitleObjectMap& objects);
// The metadata root of the revision whose roots are `roots`; std::out_of_range
// when there is none or its object is missing.
std::unique_ptr<JcidPageMetaData> find_page_metadata(const TitleObjectMap& objects,
                                                     const std::map<int, UUIDex>& roots);

// Fills each output asked for from the roots of `factory`; the manifest's
// children are bound first.
void page_get_roots(IFormatObjectFactory& factory, JcidPageMetaData** meta, JcidPageManifestNode** manifest,
                    JcidPageNode** page);

// The first text, in document order, of the outline children.
String _page_outline_get_topmost_text(std::list<IChildNodeOfOutline*>* children,
                                      IFormatObjectFactory& factory);
// The text of the page's title area, or empty.
String _page_title_in_title(JcidPageNode& page, IFormatObjectFactory& factory);
// The text of the topmost (then leftmost) piece of content, or empty.
String _page_title_in_content(JcidPageNode& page, IFormatObjectFactory& factory);

String page_title_get_cached(IFormatObjectFactory& factory);
// The title the page's content gives: its title area, else its topmost
// content (then `fromContent` is set). Throws std::runtime_error "Page title:
// unable to find page node" for a page without page node.
String page_title_get_actual(IFormatObjectFactory& factory, bool& fromContent);

// Stores `title` in the caches and reports each node it changed.
void page_title_update(String title, bool fromContent, IFormatObjectFactory& factory,
                       std::function<void(FormatObject*)> changed);
void page_title_update(String title, bool fromContent, IFormatObjectFactory& factory,
                       std::vector<FormatObject*>& changed);
void page_title_update(String title, bool fromContent, IFormatObjectFactory& factory,
                       std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>& changed);
// When the actual title differs from the cached one: updates the page's
// caches and the page's entry in the section's index.
void page_title_update(const UUIDex& pageOsid, const TitleObjectMap& sectionObjects,
                       IFormatObjectFactory& factory, std::function<void(FormatObject*)> sectionChanged,
                       std::function<void(FormatObject*)> pageChanged);
// Sets the metadata's cached title to the actual one; true when it changed.
bool page_title_update(PageObjectSpace& space);

// Whether dropping `meta` from the series also drops its page's object
// space: false while a neighbouring entry belongs to the same page.
bool _should_delete_osid(JcidPageSeriesNode* series, JcidPageMetaData* meta);
// The identifiers of the series' metadata entries of one page, in order.
std::vector<UUIDex> _gather_page_metas(const JcidPageSeriesNode& series, const UUID& pageGuid);
// The metadata node of page `osid` in a bound page series, or null.
JcidPageMetaData* find_page_metadata(JcidPageSeriesNode& series, const UUIDex& osid);

}  // namespace Korvanth::MSONE
