#include "shared/MS/ONE/Utils/IncrementalIO.h"

#include <stdexcept>

#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/HeaderConstants.h"

namespace Korvanth::MSONE {

using namespace Korvanth::MSONESTORE;

IncrementalReader::IncrementalReader(std::shared_ptr<Facade> facade) {
    if (!facade) throw std::invalid_argument("IncrementalReader: no facade");
    facade_ = facade->clone();
    stream_ = facade_->fileStream(FileOpenModeRead, FileReadModeAll);
}

IncrementalReader::~IncrementalReader() {
    stream_.reset();
    facade_.reset();
}

std::shared_ptr<Header> IncrementalReader::readHeader() {
    return stream_->header();
}

std::vector<UUIDex> IncrementalReader::readObjectSpaceList() {
    return copy_osids(*stream_);
}

std::shared_ptr<RevisionManifestList> IncrementalReader::readRevisionsListInObjectSpace(
    const UUIDex& osid) const {
    return read_rml(*stream_, osid);
}

std::shared_ptr<RevisionManifest> IncrementalReader::extractRevision(const UUIDex& rid) const {
    auto found = find_revision_in_stream(*stream_, rid);
    return found ? found->Copy(true) : nullptr;
}

void IncrementalReader::extractRevisionTo(const UUIDex&, const std::shared_ptr<RevisionManifest>& manifest,
                                          std::shared_ptr<Facade> target,
                                          std::shared_ptr<FSManager> fs) const {
    if (!manifest || !target) throw std::invalid_argument("extractRevisionTo: no revision or no target");
    auto copy = manifest->Copy(true);
    copy->SetRidDependent(UUIDex::Empty());
    target->CreateOneStoreFile(stream_->header()->guidFileType, UUID::Empty(), UUID::Empty(), std::move(fs));
    target->fileStream(FileOpenModeRead, FileReadModeAll)->resetCRC();
    target->CreateNewOS(HeaderConstants::ExtractedObjectSpaceId);
    target->WriteRevision(HeaderConstants::ExtractedObjectSpaceId, copy, FileOpenModeNone);
}

void IncrementalReader::extractAttachedFile(std::ostream& out, const UUID& fileId) const {
    embedded_extract(*stream_, out, fileId);
}

IncrementalWriter::IncrementalWriter(std::shared_ptr<Facade> facade, bool isToc) : isToc_(isToc) {
    if (!facade) throw std::invalid_argument("IncrementalWriter: no facade");
    facade_ = facade->clone();
    if (!facade_->path().empty() && FSManager::fileExists(facade_->path()))
        stream_ = facade_->fileStream(FileOpenModeWrite, FileReadModeAll);
}

IncrementalWriter::~IncrementalWriter() {
    stream_.reset();
    facade_.reset();
}

StreamOS& IncrementalWriter::store() {
    if (!stream_) throw std::runtime_error("The file has not been created yet");
    return *stream_;
}

void IncrementalWriter::createNewFile(const UUID& ancestor, const UUID& fileId, const UUIDex& rootOsid,
                                      std::shared_ptr<FSManager> fs) {
    stream_.reset();
    facade_->CreateOneStoreFile(isToc_ ? Header::FILETYPE_ONETOC2 : Header::FILETYPE_ONE, ancestor, fileId,
                                rootOsid, 0, std::move(fs));
    stream_ = facade_->fileStream(FileOpenModeRead, FileReadModeAll);
}

void IncrementalWriter::createObjectSpace(const UUIDex& osid) {
    StreamOS& s = store();
    facade_->WriteThroughCallbacks([&] { object_space_write_new(s, osid); });
}

void IncrementalWriter::writeRevision(const UUIDex& osid, const UUIDex& rid, const UUIDex& ridDependent,
                                      std::shared_ptr<Facade> source) {
    StreamOS& s = store();
    // The copy reads its objects' data from the source while it is written,
    // so the source stays open until the write is done.
    IncrementalReader reader(source);
    std::shared_ptr<RevisionManifest> copy = reader.extractRevision(rid);
    if (!copy) throw std::runtime_error("Couldn't find revision: " + rid.toString().utf8());
    auto list = read_rml(s, osid);
    if (ridDependent != UUIDex::Empty()) {
        if (!find_revision(*list, ridDependent))
            throw std::runtime_error("Couldn't find dependent revision: " + ridDependent.toString().utf8());
        copy->SetRidDependent(ridDependent);
    }
    list->Insert(copy, false);
    facade_->WriteThroughCallbacks([&] { list->Write(); });
}

UUID IncrementalWriter::WriteAttachedFile(std::istream& in, const UUID& fileId) {
    StreamOS& s = store();
    UUID stored;
    facade_->WriteThroughCallbacks([&] { stored = embedded_append(in, s, fileId); });
    return stored;
}

}  // namespace Korvanth::MSONE
