#include "shared/MS/ONESTORE/Utils/FileExtractor.h"

#include <istream>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/FileDataProvider2010.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/utils/DeviceStream.h"

namespace Korvanth::MSONESTORE {

FileExtractor::FileExtractor(StreamOS& stream)
    : stream_(stream),
      provider2010_(std::make_unique<FileDataProvider2010>(stream)),
      provider2007_(std::make_unique<FileDataProvider2007>(stream)) {}

FileExtractor::~FileExtractor() = default;

void FileExtractor::checkSection() const {
    if (stream_.header()->fileType(String()) != OneFileTypeSection)
        throw UnsupportedFormatError("Bad file format.");
}

bool FileExtractor::hasFileDataStore() const {
    return stream_.rootFN() && stream_.rootFN()->fileDataStoreListRef();
}

std::list<UUID> FileExtractor::get_list() {
    checkSection();
    std::list<UUID> guids;
    if (hasFileDataStore()) guids = provider2010_->GetFileList();
    guids.splice(guids.end(), provider2007_->GetFileList());
    return guids;
}

std::shared_ptr<std::istream> FileExtractor::get_stream(const UUID& guid) {
    checkSection();
    if (hasFileDataStore())
        if (std::shared_ptr<std::istream> data = provider2010_->Get(guid)) return data;
    return provider2007_->Get(guid);
}

UUID FileExtractor::put_stream(std::istream& in, const UUID& guid) {
    return provider2010_->Put(in, guid);
}

void FileExtractor::rebuild(const GuidFunction&) {}

std::list<UUID> FileExtractor::List() {
    std::list<UUID> guids = get_list();
    guids.unique();
    return guids;
}

std::shared_ptr<std::istream> FileExtractor::Get(const UUID& guid) {
    std::shared_ptr<std::istream> data = get_stream(guid);
    if (!data) return nullptr;
    // Callers always receive the plain file.
    if (std::shared_ptr<ISecurityContext> context = stream_.securityContext())
        return std::make_shared<DeviceStream<ByteStreamDecryptedSource>>(data, context);
    return data;
}

UUID FileExtractor::Put(std::istream& in, const UUID& guid) {
    checkSection();
    return put_stream(in, guid);
}

void FileExtractor::Rebuild(const GuidFunction& fn) {
    rebuild(fn);
}

}  // namespace Korvanth::MSONESTORE
