#include "common/PellaryNS/Model/MWModel/MWPath.h"

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace {

// Callers write files into the folder straight away: one that could not be
// made is an error here, not a failed write later.
std::string existing(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        throw KRException("Unable to create the work folder " + path);
    return path;
}

}  // namespace

std::string MWPath::toSection(const MWSection& section, const std::string& basePath) {
    return existing(MWPathConst::toSection(section.objectGuid().osgstring(), basePath));
}

std::string MWPath::toSectionPictureTemp(const MWSection& section) {
    return toSection(section, MWPathConst::toPictureTemp());
}

std::string MWPath::toSectionAttachmentTemp(const MWSection& section) {
    return toSection(section, MWPathConst::toAttachmentTemp());
}

std::string MWPath::toSectionInkTemp(const MWSection& section) {
    return toSectionPictureTemp(section);
}

std::string MWPath::toSectionPictureCache(const MWSection& section) {
    return toSection(section, MWPathConst::toPictureCache());
}

std::string MWPath::toSectionAttachmentCache(const MWSection& section) {
    return toSection(section, MWPathConst::toAttachmentCache());
}

std::string MWPath::toSectionInkCache(const MWSection& section) {
    return toSectionPictureCache(section);
}

std::string MWPath::toSectionPDFCache(const MWSection& section) {
    return toSection(section, MWPathConst::toPDFCache());
}

std::string MWPath::uniqueInside(const std::string& folder) {
    const std::string path = (std::filesystem::path(folder) / KRUUID().osgstring()).string();
    KRFileManager::Shared()->createDirectoryIfNotExistsAtPath_WithError(path);
    return existing(path);
}
