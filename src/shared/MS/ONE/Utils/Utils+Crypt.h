#pragma once
// Rewriting a whole section file (or one page of it) while it is compacted
// into a new store: setting, changing and removing the section's password,
// and giving the section's and pages' entity identifiers new values. A
// protected section keeps no page titles and no creation times in the page
// index; removing the protection brings them back from the pages.

#include <map>
#include <memory>

#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ISecurityContext;
class ObjectSpaceObject;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

using IdentifierMap = std::map<UUID, UUID>;

// What the pages' own metadata say, by the page's entity GUID: the title
// and, when present, the creation time.
struct PageIdentity {
    String title;
    bool hasCreationTime = false;
    DateTime creationTime;
};
using PageIdentityMap = std::map<UUID, PageIdentity>;

using ObjectPtr = std::shared_ptr<MSONESTORE::ObjectSpaceObject>;

// Each changes the object in place only when it is of its kind.
void _section_node_crypt(ObjectPtr& object);
void _section_node_rebuild_nmeg(ObjectPtr& object, IdentifierMap& ids);
void _section_node_rebuild_hyperlinkguid(ObjectPtr& object, IdentifierMap& ids);
void _page_metadata_rebuild_nmeg(ObjectPtr& object, IdentifierMap& ids);
void _page_metadata_encrypt(ObjectPtr& object, bool encrypt);
// Takes the encrypted mark away. A page's own metadata (`restore` false)
// keeps its title and creation time and records them; the section's copy
// (`restore` true) gets them back from the record, or, for a page nothing
// was recorded for, no title and `now` as its creation time.
void _page_metadata_decrypt(ObjectPtr& object, const DateTime& now, PageIdentityMap& pages, bool restore);

// `ids` must outlive every copy of the converter.
MSONESTORE::ObjectConverter _oso_convert(IdentifierMap& ids);
MSONESTORE::ObjectConverter _oso_convert_regen_nmegs(IdentifierMap& ids);
MSONESTORE::ObjectConverter _oso_recrypt();
MSONESTORE::ObjectConverter _oso_encrypt(MSONESTORE::StreamOS& source);
MSONESTORE::ObjectConverter _oso_decrypt(MSONESTORE::StreamOS& source);

// One object space (a page copied into another section) or the whole
// store, with new entity identifiers.
void copy_regen_all_nmeg_and_compress(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                                      UUIDex& osid, IdentifierMap& ids);
void copy_regen_all_nmeg_and_compress(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination);
// Setting, removing and changing the password: the contexts must hold
// their keys.
void compress_encrypt(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                      std::shared_ptr<MSONESTORE::ISecurityContext> context);
void compress_decrypt(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                      std::shared_ptr<MSONESTORE::ISecurityContext> context);
void compress_recrypt(MSONESTORE::StreamOS& source, MSONESTORE::StreamOS& destination,
                      std::shared_ptr<MSONESTORE::ISecurityContext> sourceContext,
                      std::shared_ptr<MSONESTORE::ISecurityContext> destinationContext);

}  // namespace Korvanth::MSONE
