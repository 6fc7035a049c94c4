// Writing a section file: the section metadata, the page series the page
// list implies and the metadata of each page, as one new revision of the
// file's root object space that holds only what changed. Also temporary
// copies, repair and embedded files.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <set>
#include <sstream>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/addin/format/MWFormat.h"
#include "platform/MainQueue.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/Threads/KROperationQueue.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using Korvanth::UUID;
using Korvanth::UUIDex;
using Korvanth::MSONE::JcidPageMetaData;
using Korvanth::MSONE::JcidPageSeriesNode;
using Korvanth::MSONE::JcidSectionMetaData;
using Korvanth::MSONE::JcidSectionNode;
using Korvanth::MSONESTORE::RevisionManifestNew;
using Korvanth::MSONESTORE::RoleAndContext;

struct MWSection::WriteState {
    std::shared_ptr<RevisionManifestNew> manifest;
    // Metadata of pages already in the file that changed, in page order.
    std::vector<JcidPageMetaData*> changedPages;
    bool hasContext = false;
};

namespace {

const auto kWriteMode =
    static_cast<Korvanth::FileOpenMode>(Korvanth::FileOpenModeRead | Korvanth::FileOpenModeWrite);

std::vector<JcidPageSeriesNode*> seriesOf(JcidSectionNode& node) {
    std::vector<JcidPageSeriesNode*> result;
    if (auto* list = node.GetPageSeries())
        for (auto* s : *list)
            if (auto* typed = dynamic_cast<JcidPageSeriesNode*>(s)) result.push_back(typed);
    return result;
}

std::vector<JcidPageMetaData*> metasOf(JcidPageSeriesNode& series) {
    std::vector<JcidPageMetaData*> result;
    if (auto* list = series.GetPagesMetaData())
        for (auto* m : *list)
            if (auto* typed = dynamic_cast<JcidPageMetaData*>(m)) result.push_back(typed);
    return result;
}

std::list<UUIDex> idsOf(JcidPageSeriesNode& series) {
    return series.GetPageOSIds() ? *series.GetPageOSIds() : std::list<UUIDex>{};
}

std::string stagePath(const std::string& operation, const std::string& file) {
    return MWPathConst::toStageDirForOperation_WithFileAtPath(operation, file);
}

}  // namespace

// ---------------------------------------------------------------- entry points

void MWSection::write() {
    std::exception_ptr failure;
    runOnStoreThread([&] {
        try {
            writeWithoutLock();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

void MWSection::writeWithoutLock() {
    _writeWithoutLockWithExtra(nullptr, nullptr, true);
}

void MWSection::writeWithoutLockUsingFacade(const FacadePtr& facade) {
    _writeWithoutLockWithExtra(nullptr, facade, false);
}

void MWSection::_writeStateAsync(const BoolCompletion& completion) {
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    runOnStoreThread([&] {
        if (auto cache = cacheManager()) cache->cacheSection(self);
    });
    doExecAsyncAndDisplayError([self] { self->write(); }, completion);
}

void MWSection::saveWithCompletion(const BoolCompletion& completion) {
    if (isReadonly()) {
        MWModelLog(2, "MWSection.save skipped: " + readonlyReason());
        if (completion) completion(false);
        return;
    }
    _writeStateAsync(completion);
    if (auto store = modelRoot())
        if (auto* model = store->dataModel()) model->raiseSectionChanged(shared_from_this());
}

// ---------------------------------------------------------------- the write

bool MWSection::_writeWithoutLockWithExtra(const Done& extra, FacadePtr facade, bool updatePages) {
    if (is2007()) return false;
    if (packaged_) throw KRException("The section is in a packaging that cannot be written: " + path());
    if (!facade) facade = this->facade();
    if (!facade) throw KRException("No format can write " + path());
    WriteState state;
    state.manifest = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    state.manifest->SetRoleAndContext(RoleAndContext::Default);
    state.hasContext = securityContext() != nullptr;
    const std::string file = facade->path().utf8();
    std::error_code error;
    if (!hasFile() && !fs::exists(file, error)) {
        // A new section: the file is made whole beside its final name and
        // renamed into place; the write below then fills it.
        auto traits = formatTraits();
        if (!traits) throw KRException("No format traits!");
        if (fileIdentityGuid().isZero()) MWTocItem::setFileIdentityGuid(KRUUID());
        KRUUID ancestor = ancestorGuid();
        if (ancestor.isZero()) ancestor = KRUUID::newWithString(kDefaultAncestorGuid);
        try {
            MWCreateEmptySectionFile(*traits, *facade, fileIdentityGuid(), ancestor);
        } catch (const std::exception& e) {
            setHasFile(false);
            throw KRException(e.what());
        }
        setHasFile(true);
    }
    std::shared_ptr<Korvanth::MSONESTORE::EncryptionData> encryption;
    std::shared_ptr<Korvanth::MSONE::SectionObjectSpace> space;
    try {
        space = facade->GetSectionData(&encryption);
    } catch (const std::exception& e) {
        setHasFile(false);
        throw KRException(e.what());
    }
    // Nothing is written over a file the model cannot read; the caller
    // hears of it instead of the change vanishing.
    if (!space || !space->SectionNode() || !space->SectionMetaData())
        throw KRException("The section cannot be read, nothing was written: " + path());

    _getChangesForMetaNodes(*space->SectionMetaData(), state);
    _getChangesForContentNodes(*space->SectionNode(), state);
    if (extra) extra();

    // A write with nothing in it leaves the file alone: opening the store
    // for writing alone would already change its header.
    const bool wrote = state.manifest->HasObjects() || state.manifest->HasDependencyOverrides();
    if (wrote) {
        std::shared_ptr<Korvanth::MSONESTORE::StreamOS> stream;
        try {
            stream = facade->fileStream(kWriteMode, Korvanth::MSONESTORE::FileReadModeAll);
        } catch (const std::exception& e) {
            setHasFile(false);
            throw KRException(e.what());
        }
        state.manifest->SetRidDependent(facade->GetPageLatestRevisionID(space->GetOSID()));
        Korvanth::MSONESTORE::TransactionLogger logger(*stream);
        const KRUUID ancestor = ancestorGuid();
        const KRUUID identity = fileIdentityGuid();
        facade->WriteRevision(space->GetOSID(), state.manifest,
                              ancestor.isZero() ? UUID::Empty() : ancestor.copyXX(),
                              identity.isZero() ? UUID::Empty() : identity.copyXX(), kWriteMode);
        if (updatePages) _updateMetaInPageOS(state, facade);
    }
    updateLastRevToCurrent(facade);
    if (!isTempCopy()) {
        auto self = std::static_pointer_cast<MWSection>(shared_from_this());
        if (auto cache = cacheManager()) cache->updateSectionLastModifiedDate(self);
        if (auto store = modelRoot())
            if (auto* model = store->dataModel()) model->raiseSectionChanged(self);
    }
    return wrote;
}

void MWSection::_getChangesForMetaNodes(JcidSectionMetaData& meta, WriteState& state) {
    if (_equalToSectionMetaRoot(meta)) return;
    _copyDataToSectionMetaRoot(meta);
    state.manifest->AddObject(meta.GetObjectSpaceObject());
}

void MWSection::_getChangesForContentNodes(JcidSectionNode& node, WriteState& state) {
    const std::vector<JcidPageSeriesNode*> oldSeries = seriesOf(node);
    std::list<UUIDex> oldSeriesIds;
    for (auto* s : oldSeries) oldSeriesIds.push_back(s->GetOid());
    // What each old series listed, before any list is rebuilt.
    std::map<JcidPageSeriesNode*, std::list<UUIDex>> oldIds;
    std::map<JcidPageSeriesNode*, std::vector<JcidPageMetaData*>> oldMetas;
    for (auto* s : oldSeries) {
        oldIds[s] = idsOf(*s);
        oldMetas[s] = metasOf(*s);
    }

    std::vector<JcidPageSeriesNode*> newSeries;
    std::set<JcidPageSeriesNode*> taken;
    JcidPageSeriesNode* current = nullptr;
    bool currentIsOld = false;
    std::list<Korvanth::MSONE::JcidPageMetaDataGenerated*> currentMetas;
    std::list<UUIDex> currentIds;
    std::vector<JcidPageMetaData*> added;

    auto close = [&] {
        if (!current) return;
        const bool same = currentIsOld && oldIds[current] == currentIds && [&] {
            const auto& before = oldMetas[current];
            if (before.size() != currentMetas.size()) return false;
            return std::equal(before.begin(), before.end(), currentMetas.begin());
        }();
        if (!same) {
            current->SetPagesMetaData(&currentMetas);
            current->SetPageOSIds(&currentIds);
            current->MarkPagesMetaData();
            current->MarkPageOSIds();
            current->GatherChanges();
            state.manifest->AddObject(current->GetObjectSpaceObject());
        }
        current = nullptr;
    };
    auto open = [&](const MWPage& page) {
        const UUIDex id = page.pageID().copyXX();
        for (auto* s : oldSeries) {
            if (taken.count(s)) continue;
            const auto& ids = oldIds[s];
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
            current = s;
            currentIsOld = true;
            taken.insert(s);
            break;
        }
        if (!current) {
            current = node.CreatePageSeries();
            currentIsOld = false;
            // CreatePageSeries appended it to the node's list; the list is
            // rebuilt below in page order.
            node.GetPageSeries()->pop_back();
        }
        currentMetas.clear();
        currentIds.clear();
        newSeries.push_back(current);
    };
    // Entries kept under a listed page's own identifier belong to that page,
    // whatever entity GUID they carry: a moved page keeps its entity GUID,
    // which another page of the target may share.
    std::set<UUIDex> ownedIds;
    for (const auto& page : pages())
        ownedIds.insert(JcidPageMetaData::CreatePageMetaGuid(page->pageID().copyXX()));
    auto findOld = [&](const MWPage& page) -> JcidPageMetaData* {
        const UUID entity = KRUUID::newWithString(page.hyperlinkEntityGuidStr()).copyXX();
        const UUIDex metaId = JcidPageMetaData::CreatePageMetaGuid(page.pageID().copyXX());
        for (auto* s : oldSeries)
            for (auto* meta : oldMetas[s])
                if (meta->GetOid() == metaId) return meta;
        for (auto* s : oldSeries) {
            const auto& metas = oldMetas[s];
            for (size_t i = 0; i < metas.size(); ++i) {
                if (metas[i]->GetNotebookManagementEntityGuid() != entity) continue;
                if (ownedIds.count(metas[i]->GetOid())) continue;
                // The first run of matching entries no other page owns: its
                // last entry.
                size_t j = i;
                JcidPageMetaData* last = metas[i];
                for (; j < metas.size() && metas[j]->GetNotebookManagementEntityGuid() == entity; ++j) {
                    if (!ownedIds.count(metas[j]->GetOid())) last = metas[j];
                }
                return last;
            }
        }
        return nullptr;
    };
    std::set<JcidPageMetaData*> used;
    for (const auto& page : pages()) {
        if (page->level() == 1 || !current) {
            close();
            open(*page);
        }
        JcidPageMetaData* meta = findOld(*page);
        // One entry serves one page: a second page with the same entity GUID
        // gets an entry of its own.
        if (meta && used.count(meta)) meta = nullptr;
        if (meta) {
            used.insert(meta);
            // The encrypted mark is written only when it changes, as the page
            // writes its own.
            const bool encryptedChanged = meta->GetIsEncrypted() != state.hasContext;
            if (encryptedChanged) meta->SetIsEncrypted(state.hasContext);
            if (page->updateExistingPageMeta(*meta, state.hasContext) || encryptedChanged) {
                state.manifest->AddObject(meta->GetObjectSpaceObject());
                state.changedPages.push_back(meta);
            }
            currentMetas.push_back(meta);
            currentIds.push_back(page->pageID().copyXX());
        } else {
            // CreatePageMeta appends to the series' own lists; they are
            // rebuilt from ours when the series closes.
            JcidPageMetaData* created = current->CreatePageMeta(page->pageID().copyXX());
            current->GetPagesMetaData()->pop_back();
            current->GetPageOSIds()->pop_back();
            page->_copyDataToPageMeta(*created, state.hasContext);
            if (state.hasContext) created->SetIsEncrypted(true);
            state.manifest->AddObject(created->GetObjectSpaceObject());
            currentMetas.push_back(created);
            currentIds.push_back(page->pageID().copyXX());
        }
    }
    close();

    std::list<UUIDex> newIds;
    for (auto* s : newSeries) newIds.push_back(s->GetOid());
    if (newIds != oldSeriesIds) {
        std::list<Korvanth::MSONE::JcidPageSeriesNodeGenerated*> list(newSeries.begin(), newSeries.end());
        node.SetPageSeries(&list);
        node.MarkPageSeries();
        node.GatherChanges();
        state.manifest->AddObject(node.GetObjectSpaceObject());
    }
    for (auto* s : oldSeries) {
        if (taken.count(s)) continue;
        s->DecreaseRefCount();
        state.manifest->AddDependencyOverride(s->ToDependencyOverride());
    }
}

void MWSection::_updateMetaInPageOS(WriteState& state, const FacadePtr& facade) {
    const PageList snapshot = pages();
    for (auto* meta : state.changedPages) {
        const KRUUID entity(meta->GetNotebookManagementEntityGuid());
        bool found = false;
        for (const auto& page : snapshot) {
            if (!KRUUID::newWithString(page->hyperlinkEntityGuidStr()).sameGuid(entity)) continue;
            found = true;
            page->writeMetaUpdateInFacade(facade);
        }
        if (!found) MWModelLog(2, "Page was not found when updating meta!");
    }
}

// ---------------------------------------------------------------- copies and repair

std::shared_ptr<MWSection> MWSection::createTempCopy() {
    const std::string copyPath = stagePath("TempCopy", path());
    fs::copy_file(path(), copyPath, fs::copy_options::overwrite_existing);
    auto copy = std::make_shared<MWSection>(parent());
    copy->setIsTempCopy(true);
    copy->initWithPath(copyPath);
    copy->setFi1eManager(fi1eManager());
    copy->setSecurityContext(securityContext());
    copy->MWTocItem::setFileIdentityGuid(fileIdentityGuid());
    copy->setHyperlinkEntityGuidStr(hyperlinkEntityGuidStr());
    copy->readCPP();
    return copy;
}

void MWSection::restoreFromCopy(const std::shared_ptr<MWSection>& copy) {
    if (!copy) throw KRException("No copy to restore from");
    std::error_code error;
    fs::rename(copy->path(), path(), error);
    if (error) {
        // Across file systems: copy, then drop the copy.
        fs::copy_file(copy->path(), path(), fs::copy_options::overwrite_existing);
        fs::remove(copy->path(), error);
    }
}

void MWSection::repairWithCompletion(const BoolCompletion& completion) {
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    std::thread([self, completion] {
        bool result = false;
        std::error_code error;
        if (self->hasFile() && fs::exists(self->path(), error)) {
            std::shared_ptr<MWSection> copy;
            std::string repaired;
            try {
                copy = self->createTempCopy();
                repaired = stagePath("Repair", copy->path());
                auto source = copy->facade();
                auto target = self->formatTraits()->facadeWithPath_FileManager_AndSecurityContext(
                    repaired, nullptr, copy->securityContext());
                Korvanth::MSONE::fix(*Korvanth::MSONE::stream_inp(*source),
                                     *Korvanth::MSONE::stream_new(*target));
                auto fixed = std::make_shared<MWSection>(self->parent());
                fixed->setIsTempCopy(true);
                fixed->initWithPath(repaired);
                fixed->setSecurityContext(self->securityContext());
                fixed->readCPP();
                // The original stays beside the repaired file until the
                // repaired one is in place.
                const std::string backup = self->path() + ".before-repair";
                fs::copy_file(self->path(), backup, fs::copy_options::overwrite_existing);
                self->restoreFromCopy(fixed);
                MWModelLog(2, "MWSection.repair: the original is kept at " + backup);
                result = true;
            } catch (const std::exception& e) {
                MWModelLog(1, std::string("MWSection.repair: ") + e.what());
                if (!repaired.empty()) fs::remove(repaired, error);
            }
            if (copy) fs::remove(copy->path(), error);
        }
        if (completion) Platform::MainQueue::post([completion, result] { completion(result); });
    }).detach();
}

void MWSection::compressWithCompletion(const Done& completion) {
    // Nothing to compact here; the caller still hears that it is done.
    if (completion) completion();
}

// ---------------------------------------------------------------- embedded files

UUID MWSection::embedFileAtPath(const std::string& file) {
    return embedFileAtPath(file, UUID::Create());
}

UUID MWSection::embedFileAtPath(const std::string& file, const UUID& guid) {
    return Korvanth::MSONE::embedded_append(
        Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(file)), facade(), guid);
}

KRUUID MWSection::writeFile(const std::string& file) {
    return KRUUID(embedFileAtPath(file));
}

void MWSection::extractFileWithGuid(const UUID& guid, const std::string& toPath) {
    Korvanth::MSONE::embedded_extract(
        facade(), Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(toPath)), guid);
}

std::vector<uint8_t> MWSection::extractFileWithGuid(const UUID& guid) {
    std::ostringstream out;
    Korvanth::MSONE::embedded_extract(*facade(), out, guid);
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

bool MWSection::hasEmbeddedFileWithGuid(const UUID& guid) {
    return facade()->HasAttachment(guid);
}
