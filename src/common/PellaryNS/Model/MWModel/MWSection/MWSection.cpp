#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"

namespace {

MWTocItem::Date modificationDate(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time));
}

}  // namespace

std::shared_ptr<MWSection> MWSection::newWithParentAndPath(const std::shared_ptr<MWModelObjectBase>& parent,
                                                           const std::string& path) {
    auto section = std::make_shared<MWSection>(parent);
    section->initWithPath(path);
    return section;
}

std::string MWSection::fileName() const {
    return std::filesystem::path(path()).filename().string();
}

std::shared_ptr<MWSectionGroup> MWSection::sectionGroup() const {
    return std::dynamic_pointer_cast<MWSectionGroup>(parent());
}

void MWSection::readCPP() {
    const MWFileHeaderInfo header = MWReadFileHeader(path());
    setFileIdentityGuid(header.guidFile);
    is2007_ = header.is2007;
    packaged_ = header.isPackaged;
    revision_ = header.nFileVersionGeneration;
    setLastModified(modificationDate(path()));
    if (is2007_) {
        if (auto group = sectionGroup()) group->setIs2007(true);
    }
}

bool MWSection::fileChangedSinceRead() {
    return modificationDate(path()) != lastModified();
}
