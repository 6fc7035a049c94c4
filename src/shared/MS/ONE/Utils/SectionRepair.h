#pragma once
// Consistency of a section file's page index with its pages, and a repaired
// copy of a section. Three kinds of damage are recognised: the section keeps
// a page's metadata under an identifier not derived from the page; the
// section's copy of a page's metadata differs from the page's own; a page
// is missing from the index although it was never deleted, or listed
// although it was.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/MS/ONE/Utils/SectionPageIndex.h"

namespace Korvanth::MSONE {

using ObjectsVector = std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>;
// (page, page's own metadata, section's metadata, section's metadata still
// live, stop)
using PageMetadataCallback = std::function<void(
    const UUIDex& osid, std::shared_ptr<MSONESTORE::ObjectSpaceObject> pageMetadata,
    std::shared_ptr<MSONESTORE::ObjectSpaceObject> sectionMetadata, bool alive, bool& stop)>;
// Page whose improperly deleted entry is to be restored -> OID of its
// metadata in the section.
using RestoreMap = std::map<UUIDex, UUIDex>;

// What `fix` did: one entry per repair step that changed something or
// failed, in the order the steps ran.
struct RepairReport {
    struct Entry {
        UUIDex osid;       // the page (empty for section-level steps)
        std::string step;  // "title", "metadata", "deleted", "restore"
        bool fixed = false;
        std::string reason;  // why the step failed
    };
    std::vector<Entry> entries;

    bool failed() const;
    // One line per entry.
    std::string toString() const;
};

bool validate(MSONESTORE::StreamOS& stream);
// Writes a mended copy of `src` into `dst` (which must be new and empty):
// pages back in the index, metadata copies brought in line, page series
// cleaned of pages that are gone, and every identifier renewed. What was
// mended and what could not be is returned and logged.
RepairReport fix(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst);

bool _validate_page_metadata_ids(MSONESTORE::StreamOS& stream);
bool _validate_page_metadata(MSONESTORE::StreamOS& stream);
bool _validate_page_metadata(MSONESTORE::StreamOS& stream, const PageMetadataCallback& callback);
bool _validate_page_metadata(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                             const ObjectMap& page, bool allowMissing, bool& stop,
                             const PageMetadataCallback& callback);
bool _validate_page_metadata(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                             const ObjectMap& page, bool allowMissing, const PageMetadataCallback& callback);
bool _validate_improperly_deleted_pages(MSONESTORE::StreamOS& stream);
bool _validate_improperly_deleted_pages(const UUIDex& osid, const ObjectMap& page,
                                        const std::set<UUIDex>& listed);
bool _validate_page_series(MSONESTORE::StreamOS& stream);

// Replaces `sectionMetadata` by a copy of the page's own metadata under the
// section metadata's OID; an encrypted page's copy keeps neither title nor
// creation time.
void _fix_page_metadata(std::shared_ptr<MSONESTORE::ObjectSpaceObject> pageMetadata,
                        std::shared_ptr<MSONESTORE::ObjectSpaceObject>& sectionMetadata);
// Mends the metadata content of every page in place, as one new revision of
// the section. Throws std::runtime_error "Unable to fix dead objects" (before
// writing) when a page's section metadata is no longer live.
void _fix_page_metadata(MSONESTORE::StreamOS& stream);
void fix_page_metadata(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                       const ObjectMap& page, bool fixDead, ObjectsVector& fixed);
void _fix_page_title(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& page,
                     ObjectsVector& fixedSection, ObjectsVector& fixedPage);
void _cleanup_page_series(const std::set<UUIDex>& existing, const ObjectMap& sectionAll,
                          ObjectsVector& fixed);
void _fill_improperly_deleted_pages(const UUIDex& osid, const ObjectMap& page, const std::set<UUIDex>& listed,
                                    const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                                    RestoreMap& restore);
void _restore_improperly_deleted_pages(const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                                       const RestoreMap& restore, ObjectsVector& fixed);

}  // namespace Korvanth::MSONE
