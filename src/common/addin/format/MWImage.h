#pragma once
// Images of the formats and package kinds (logos, bar icons, the icons the
// storage browser shows) and where they are found. Every resource project
// keeps its images in a folder of its own, "<bundle name>.bundle", inside the
// application's folder; the application's own project uses the application's
// folder itself. A missing or unreadable image file gives an empty image:
// a picture that cannot be shown is never a reason to fail.

#include <cstdint>
#include <optional>
#include <string>

class MWImage {
public:
    MWImage() = default;
    // Empty when the file is missing or holds no image.
    static MWImage imageWithContentsOfFile(const std::string& path);

    bool isEmpty() const { return path_.empty(); }
    const std::string& path() const { return path_; }
    int64_t pixelWidth() const { return width_; }
    int64_t pixelHeight() const { return height_; }

private:
    std::string path_;
    int64_t width_ = 0;
    int64_t height_ = 0;
};

namespace MWResources {

// The project whose resources are the application's own.
inline constexpr char kApplicationProject[] = "Pellary_OSX";

// The folder holding a project's images; none for a project name that names
// no bundle.
std::optional<std::string> folderForProject(const std::string& project);
// The image file of that name in the project's folder, in the variant the
// screen's scale prefers; none when there is none.
std::optional<std::string> pathForImage(const std::string& project, const std::string& name);
MWImage imageNamed(const std::string& project, const std::string& name);

// The scale of the screen images are shown on (1 until the interface sets it).
double screenScale();
void setScreenScale(double scale);
// Points the lookups at another application folder (empty: the program's
// own folder again).
void setApplicationFolderForTesting(const std::string& folder);

}  // namespace MWResources
