#include "common/addin/format/MWImage.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "platform/Image.h"
#include "shared/UtilsNS/KRSandbox.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace {

std::mutex& folderLock() {
    static std::mutex lock;
    return lock;
}

std::string& folderOverride() {
    static std::string folder;
    return folder;
}

std::atomic<double>& scaleValue() {
    static std::atomic<double> scale{1.0};
    return scale;
}

std::string applicationFolder() {
    {
        std::lock_guard<std::mutex> guard(folderLock());
        if (!folderOverride().empty()) return folderOverride();
    }
    return MWPathConst::toAppBundle();
}

}  // namespace

MWImage MWImage::imageWithContentsOfFile(const std::string& path) {
    MWImage image;
    if (path.empty()) return image;
    const auto properties = Platform::readImageProperties(path);
    if (!properties || properties->pixelWidth <= 0 || properties->pixelHeight <= 0) return image;
    image.path_ = path;
    image.width_ = properties->pixelWidth;
    image.height_ = properties->pixelHeight;
    return image;
}

std::optional<std::string> MWResources::folderForProject(const std::string& project) {
    const std::string application = applicationFolder();
    if (application.empty()) return std::nullopt;
    if (project == kApplicationProject) return application;
    const auto bundle = KRBundle::bundleNameFromProjectName(project);
    // A bundle name that is empty or leaves the application folder names no
    // bundle of ours.
    if (!bundle || bundle->empty() || bundle->find('/') != std::string::npos || *bundle == "." ||
        *bundle == "..")
        return std::nullopt;
    return (std::filesystem::path(application) / (*bundle + ".bundle")).string();
}

std::optional<std::string> MWResources::pathForImage(const std::string& project, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const auto folder = folderForProject(project);
    if (!folder) return std::nullopt;
    return KRBundle::pathForImageWithName(*folder, name, screenScale());
}

MWImage MWResources::imageNamed(const std::string& project, const std::string& name) {
    const auto path = pathForImage(project, name);
    return path ? MWImage::imageWithContentsOfFile(*path) : MWImage();
}

double MWResources::screenScale() {
    return scaleValue().load();
}

void MWResources::setScreenScale(double scale) {
    if (scale > 0) scaleValue().store(scale);
}

void MWResources::setApplicationFolderForTesting(const std::string& folder) {
    std::lock_guard<std::mutex> guard(folderLock());
    folderOverride() = folder;
}
