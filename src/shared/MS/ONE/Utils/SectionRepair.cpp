#include "shared/MS/ONE/Utils/SectionRepair.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/Utils/PageTitles.h"
#include "shared/MS/ONE/Utils/SectionIds.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::ObjectSpaceObject;
using MSONESTORE::StreamOS;
using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;

namespace {

const char* kLogProject = "di_vav_uvu";

constexpr uint32_t kCachedTitleString = 0x1C001CF3;
constexpr uint32_t kTopologyCreationTimeStamp = 0x18001C65;
constexpr uint32_t kIsEncrypted = 0x08001DD1;
constexpr uint32_t kIsDeletedGraphSpaceContent = 0x08001DE9;

// Property identifiers compared without the bit a boolean keeps its value in.
bool sameProperty(const MSONESTORE::PropertyID& property, uint32_t id) {
    return (property.GetValue() & 0x7FFFFFFFu) == (id & 0x7FFFFFFFu);
}

bool isStoredEncrypted(const ObjectSpaceObject& object) {
    return object.GetEncryptionData() != nullptr;
}

std::set<UUIDex> listedPages(StreamOS& stream) {
    const auto ids = pages_ids(stream);
    return {ids.begin(), ids.end()};
}

std::vector<UUIDex> pageOsids(StreamOS& stream) {
    std::vector<UUIDex> result;
    for (const UUIDex& osid : MSONESTORE::copy_osids(stream))
        if (!MSONESTORE::is_root_osid(stream, osid)) result.push_back(osid);
    return result;
}

// Older sections keep a page's metadata only inside the page: the section's
// page series list no metadata at all, so there is nothing to compare.
bool keepsPageMetadata(const ObjectMap& sectionAll) {
    return MSONESTORE::find(kPageMetaDataIndex, sectionAll) != nullptr;
}

void take(ObjectMap& objects, const ObjectsVector& fixed) {
    for (const auto& object : fixed)
        if (object) objects[object->GetOID()] = object;
}

bool ownDeletedMark(const ObjectPtr& meta) {
    auto node = create_as<JcidPageMetaData>(meta);
    return node && node->GetIsDeletedGraphSpaceContent();
}

}  // namespace

// ------------------------------------------------------------------ report

bool RepairReport::failed() const {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return !entry.fixed; });
}

std::string RepairReport::toString() const {
    std::ostringstream out;
    for (const auto& entry : entries) {
        out << (entry.osid == UUIDex::Empty() ? std::string("section") : entry.osid.toString().utf8()) << " "
            << entry.step << ": " << (entry.fixed ? "fixed" : "failed: " + entry.reason) << "\n";
    }
    return out.str();
}

// ------------------------------------------------------------------ checks

bool validate(StreamOS& stream) {
    if (!MSONESTORE::validate(stream)) return false;
    if (!stream.is_section()) return true;
    return _validate_page_metadata_ids(stream) && _validate_page_metadata(stream) &&
           _validate_improperly_deleted_pages(stream);
}

bool _validate_page_metadata_ids(StreamOS& stream) {
    if (MSONESTORE::root_osid(stream) == UUIDex::Empty()) return true;
    const ObjectMap sectionAll = MSONESTORE::objects_all(stream);
    if (!keepsPageMetadata(sectionAll)) return true;
    const bool isStripped = stripped(stream, MSONESTORE::root_osid(stream));
    for (const UUIDex& osid : pageOsids(stream)) {
        auto meta = find_page_metadata_oso(sectionAll, sectionAll, osid);
        if (!meta) {
            if (isStripped) continue;
            // Not a page the section knows, or a page whose metadata is
            // gone: in both cases the identifiers cannot be right.
            if (MSONESTORE::find(kPageMetaDataIndex, MSONESTORE::objects_all(stream, osid))) return false;
            continue;
        }
        if (meta->GetOID() != JcidPageMetaData::CreatePageMetaGuid(osid)) return false;
    }
    return true;
}

bool _validate_page_metadata(StreamOS& stream) {
    if (MSONESTORE::root_osid(stream) == UUIDex::Empty()) return true;
    return _validate_page_metadata(
        stream, [](const UUIDex&, ObjectPtr, ObjectPtr, bool, bool& stop) { stop = true; });
}

bool _validate_page_metadata(StreamOS& stream, const PageMetadataCallback& callback) {
    const ObjectMap sectionAll = MSONESTORE::objects_all(stream);
    if (!keepsPageMetadata(sectionAll)) return true;
    const ObjectMap sectionAlive = MSONESTORE::objects_alive(stream);
    const bool isStripped = stripped(stream, MSONESTORE::root_osid(stream));
    bool valid = true;
    for (const UUIDex& osid : pageOsids(stream)) {
        const ObjectMap page = MSONESTORE::objects_all(stream, osid);
        bool stop = false;
        const bool ok =
            _validate_page_metadata(osid, sectionAll, sectionAlive, page, isStripped, stop, callback);
        if (stop) return valid && ok;
        valid = valid && ok;
    }
    return valid;
}

bool _validate_page_metadata(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                             const ObjectMap& page, bool allowMissing, bool& stop,
                             const PageMetadataCallback& callback) {
    ObjectPtr pageMeta = MSONESTORE::find(kPageMetaDataIndex, page);
    ObjectPtr sectionMeta = find_page_metadata_oso(sectionAll, sectionAll, osid);
    if (!sectionMeta) {
        // An object space without page metadata of its own is no page.
        if (allowMissing || !pageMeta) return true;
        throw std::runtime_error("Unable to find page metadata in section");
    }
    if (!pageMeta) return true;
    const bool alive = sectionAlive.count(sectionMeta->GetOID()) != 0;
    bool consistent = false;
    if (isStoredEncrypted(*sectionMeta)) {
        // The section of a protected notebook keeps no title and no creation
        // time in the clear: those, and the encrypted mark, may differ from
        // the page's own metadata; everything else must not.
        consistent = MSONESTORE::equals(
            *pageMeta, *sectionMeta,
            [](const MSONESTORE::PropertyID& property, const MSONESTORE::PropertyID* other) {
                if (sameProperty(property, kCachedTitleString) ||
                    sameProperty(property, kTopologyCreationTimeStamp) ||
                    sameProperty(property, kIsEncrypted))
                    return true;
                return other && MSONESTORE::equals_data(property, *other);
            });
        if (consistent) {
            auto node = create_as<JcidPageMetaData>(sectionMeta);
            consistent = node && !node->HasProperty(kCachedTitleString) &&
                         !node->HasProperty(kTopologyCreationTimeStamp);
        }
    } else {
        consistent = MSONESTORE::equals(
            *pageMeta, *sectionMeta,
            [alive](const MSONESTORE::PropertyID& property, const MSONESTORE::PropertyID* other) {
                if (!alive && sameProperty(property, kIsDeletedGraphSpaceContent)) return true;
                return other && MSONESTORE::equals_data(property, *other);
            });
    }
    if (consistent) return true;
    if (callback) callback(osid, pageMeta, sectionMeta, alive, stop);
    return false;
}

bool _validate_page_metadata(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                             const ObjectMap& page, bool allowMissing, const PageMetadataCallback& callback) {
    bool stop = false;
    return _validate_page_metadata(osid, sectionAll, sectionAlive, page, allowMissing, stop, callback);
}

bool _validate_improperly_deleted_pages(StreamOS& stream) {
    if (!MSONESTORE::has_root(stream)) return true;
    const std::set<UUIDex> listed = listedPages(stream);
    for (const UUIDex& osid : pageOsids(stream))
        if (!_validate_improperly_deleted_pages(osid, MSONESTORE::objects_all(stream, osid), listed))
            return false;
    return true;
}

bool _validate_improperly_deleted_pages(const UUIDex& osid, const ObjectMap& page,
                                        const std::set<UUIDex>& listed) {
    const ObjectPtr meta = MSONESTORE::find(kPageMetaDataIndex, page);
    if (!meta) return true;
    const bool deleted = ownDeletedMark(meta);
    const bool isListed = listed.count(osid) != 0;
    return isListed != deleted;
}

bool _validate_page_series(StreamOS& stream) {
    if (MSONESTORE::root_osid(stream) == UUIDex::Empty()) return true;
    for (const auto& series : MSONESTORE::find_all(MSONESTORE::objects_alive(stream), kPageSeriesIndex))
        if (series->GetOIDs().size() != series->GetOSIDs().size()) return false;
    return true;
}

// ------------------------------------------------------------------ repairs

void _fix_page_metadata(ObjectPtr pageMetadata, ObjectPtr& sectionMetadata) {
    ObjectPtr copy = MSONESTORE::copy_new(*pageMetadata, sectionMetadata->GetOID());
    if (isStoredEncrypted(*pageMetadata)) {
        auto node = create_as<JcidPageMetaData>(copy);
        if (!node) throw std::runtime_error("Unable to read page metadata");
        node->UnmarkTopologyCreationTimeStamp();
        node->UnmarkCachedTitleString();
        copy = node->GetObjectSpaceObject();
    }
    sectionMetadata = copy;
}

void _fix_page_metadata(StreamOS& stream) {
    ObjectsVector fixed;
    _validate_page_metadata(stream,
                            [&](const UUIDex&, ObjectPtr pageMeta, ObjectPtr sectionMeta, bool alive, bool&) {
                                if (!alive) throw std::runtime_error("Unable to fix dead objects");
                                _fix_page_metadata(pageMeta, sectionMeta);
                                fixed.push_back(sectionMeta);
                            });
    if (fixed.empty()) return;
    MSONESTORE::TransactionLogger transaction(stream);
    auto list = MSONESTORE::read_rml(stream, MSONESTORE::root_osid(stream));
    auto root = MSONESTORE::DefaultBranch().FindRoot(*list);
    MSONESTORE::write(*list, root, fixed);
}

void fix_page_metadata(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                       const ObjectMap& page, bool fixDead, ObjectsVector& fixed) {
    _validate_page_metadata(osid, sectionAll, sectionAlive, page, false,
                            [&](const UUIDex&, ObjectPtr pageMeta, ObjectPtr sectionMeta, bool alive, bool&) {
                                if (!alive && !fixDead) return;
                                _fix_page_metadata(pageMeta, sectionMeta);
                                fixed.push_back(sectionMeta);
                            });
}

void _fix_page_title(const UUIDex& osid, const ObjectMap& sectionAll, const ObjectMap& page,
                     ObjectsVector& fixedSection, ObjectsVector& fixedPage) {
    // A protected section keeps no titles in the clear.
    const ObjectPtr stored = find_page_metadata_oso(sectionAll, sectionAll, osid);
    const bool sectionEncrypted = stored && isStoredEncrypted(*stored);
    FormatObjectFactory4PageObjectsMap factory(page);
    auto release = [&] {
        for (const auto& [id, made] : factory.Cache()) delete made;
    };
    try {
        page_title_update(
            osid, sectionAll, factory,
            [&](FormatObject* node) {
                if (!sectionEncrypted) fixedSection.push_back(node->GetObjectSpaceObject());
            },
            [&](FormatObject* node) { fixedPage.push_back(node->GetObjectSpaceObject()); });
    } catch (...) {
        release();
        throw;
    }
    release();
}

void _cleanup_page_series(const std::set<UUIDex>& existing, const ObjectMap& sectionAll,
                          ObjectsVector& fixed) {
    for (const auto& stored : MSONESTORE::find_all(sectionAll, kPageSeriesIndex)) {
        std::set<UUIDex> missing;
        for (const UUIDex& osid : stored->GetOSIDs())
            if (!existing.count(osid)) missing.insert(osid);
        if (missing.empty()) continue;
        BoundNode<JcidPageSeriesNode> series(create_as<JcidPageSeriesNode>(stored), sectionAll);
        if (!series) continue;
        series->FixAfterMerge();
        for (const UUIDex& osid : missing) {
            const UUIDex metaId = find_page_metadata_id(*stored, osid, sectionAll);
            if (metaId != UUIDex::Empty()) series->DeleteChild(metaId);
        }
        fixed.push_back(series->GetObjectSpaceObject());
    }
}

void _fill_improperly_deleted_pages(const UUIDex& osid, const ObjectMap& page, const std::set<UUIDex>& listed,
                                    const ObjectMap& sectionAll, const ObjectMap&, RestoreMap& restore) {
    if (_validate_improperly_deleted_pages(osid, page, listed)) return;
    if (auto meta = find_page_metadata_oso(sectionAll, sectionAll, osid)) restore[osid] = meta->GetOID();
}

void _restore_improperly_deleted_pages(const ObjectMap& sectionAll, const ObjectMap& sectionAlive,
                                       const RestoreMap& restore, ObjectsVector& fixed) {
    if (restore.empty()) return;
    BoundNode<JcidPageSeriesNode> series(find_page_series_last(sectionAlive), sectionAlive);
    if (!series) throw std::runtime_error("Unable to find a page series to restore pages into");
    for (const auto& [osid, metaOid] : restore) {
        auto old = create_as<JcidPageMetaData>(sectionAll.at(metaOid));
        if (!old) throw std::runtime_error("Unable to read the metadata of a deleted page");
        JcidPageMetaData* meta = series.keep(series->CreatePageMeta(osid));
        meta->CopyData(old.get());
        fixed.push_back(meta->GetObjectSpaceObject());
    }
    fixed.push_back(series->GetObjectSpaceObject());
}

RepairReport fix(StreamOS& src, StreamOS& dst) {
    const std::set<UUIDex> listed = listedPages(src);
    const std::vector<UUIDex> all = MSONESTORE::copy_osids(src);
    const std::set<UUIDex> existing(all.begin(), all.end());
    ObjectMap sectionAll = MSONESTORE::objects_all(src);
    ObjectMap sectionAlive = MSONESTORE::objects_alive(src);
    ObjectsVector fixed;
    RestoreMap restore;
    RepairReport report;

    // Runs one repair step; what a failing step collected is dropped with it,
    // and the failure goes into the report.
    auto step = [&](const UUIDex& osid, const char* name, ObjectMap* page, ObjectsVector* fixedPage,
                    const std::function<void()>& body) {
        const size_t sectionMark = fixed.size();
        const size_t pageMark = fixedPage ? fixedPage->size() : 0;
        try {
            body();
        } catch (const std::exception& error) {
            fixed.resize(sectionMark);
            if (fixedPage) fixedPage->resize(pageMark);
            report.entries.push_back({osid, name, false, error.what()});
            return;
        }
        const bool changed = fixed.size() != sectionMark || (fixedPage && fixedPage->size() != pageMark);
        if (changed) report.entries.push_back({osid, name, true, {}});
        if (page && fixedPage) take(*page, *fixedPage);
        take(sectionAll, fixed);
        take(sectionAlive, fixed);
    };

    MSONESTORE::fix(
        src, dst, [&](const UUIDex& osid, std::shared_ptr<MSONESTORE::RevisionManifest> revision) {
            if (!revision) return;
            if (!MSONESTORE::is_root_osid(src, osid)) {
                ObjectMap page = MSONESTORE::objects_all(revision);
                ObjectsVector fixedPage;
                step(osid, "title", &page, &fixedPage,
                     [&] { _fix_page_title(osid, sectionAll, page, fixed, fixedPage); });
                // Older sections keep no copy of a page's metadata to mend.
                if (keepsPageMetadata(sectionAll))
                    step(osid, "metadata", &page, &fixedPage,
                         [&] { fix_page_metadata(osid, sectionAll, sectionAlive, page, true, fixed); });
                const size_t before = restore.size();
                step(osid, "deleted", &page, &fixedPage, [&] {
                    _fill_improperly_deleted_pages(osid, page, listed, sectionAll, sectionAlive, restore);
                });
                if (restore.size() != before) report.entries.push_back({osid, "deleted", true, {}});
                MSONESTORE::insert_if(*revision, fixedPage);
                return;
            }
            take(sectionAll, fixed);
            take(sectionAlive, fixed);
            _cleanup_page_series(existing, sectionAll, fixed);
            take(sectionAll, fixed);
            take(sectionAlive, fixed);
            step(UUIDex::Empty(), "restore", nullptr, nullptr,
                 [&] { _restore_improperly_deleted_pages(sectionAll, sectionAlive, restore, fixed); });
            MSONESTORE::insert_if(*revision, fixed);
            fixed.clear();
        });
    MSONESTORE::ids_rebuild(dst, ids_src_section(dst));

    if (report.entries.empty()) {
        KLOG(kLogProject, 2) << "Section repair: nothing to mend" << EndL;
    } else {
        for (const auto& entry : report.entries) {
            KLOG(kLogProject, entry.fixed ? 2 : 1)
                << "Section repair: "
                << (entry.osid == UUIDex::Empty() ? String(L"section") : entry.osid.toString()) << " "
                << entry.step.c_str() << ": " << (entry.fixed ? "fixed" : "failed: ") << entry.reason.c_str()
                << EndL;
        }
    }
    return report;
}

}  // namespace Korvanth::MSONE
