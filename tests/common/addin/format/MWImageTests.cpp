#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "common/addin/format/MWArchive.h"
#include "common/addin/format/MWFormat.h"
#include "common/addin/format/MWImage.h"
#include "common/addin/format/MWStorageExplorer.h"

namespace fs = std::filesystem;

namespace {

// A tiny PNG of the given width, so that the variant found can be told apart.
void writePNG(const fs::path& path, int width) {
    fs::create_directories(path.parent_path());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, 1);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// Points the lookups at a temporary application folder for one test.
class Resources : public ::testing::Test {
protected:
    void SetUp() override { MWResources::setApplicationFolderForTesting(app.path().string()); }
    void TearDown() override {
        MWResources::setApplicationFolderForTesting("");
        MWResources::setScreenScale(1.0);
    }
    TestSupport::TempDir app;
};

TEST_F(Resources, ProjectFolders) {
    EXPECT_EQ(MWResources::folderForProject("Pellary_OSX"), app.path().string());
    EXPECT_EQ(MWResources::folderForProject("AF_OneNoteNS_OSX"), (app / "AF_OneNote.bundle").string());
    EXPECT_EQ(MWResources::folderForProject("AA_BaseNS_OSX"), (app / "AA_Base.bundle").string());
    // Names that give no bundle, or one outside the application folder.
    for (const char* project : {"Plain", "NS_OSX", "..NS_OSX", "a/bNS_OSX"})
        EXPECT_FALSE(MWResources::folderForProject(project)) << project;
}

TEST_F(Resources, FormatImagesFromTheirOwnBundles) {
    writePNG(app / "AF_OneNote.bundle" / "pic_logo.png", 3);
    writePNG(app / "AF_OneNote.bundle" / "ico_bar.png", 4);
    writePNG(app / "AF_Pellary.bundle" / "pic_logo.png", 5);
    writePNG(app / "AF_Pellary.bundle" / "ico_sec.png", 6);

    EXPECT_EQ(MWOneNote::Format()->logo().pixelWidth(), 3);
    EXPECT_EQ(MWOneNote::Format()->icon().pixelWidth(), 4);
    EXPECT_EQ(MWPellary::Format()->logo().pixelWidth(), 5);
    // Missing files give empty images, not failures.
    EXPECT_TRUE(MWPellary::Format()->icon().isEmpty());

    EXPECT_EQ(MWPellaryStorageExplorer(nullptr).pathToSectionIcon(),
              (app / "AF_Pellary.bundle" / "ico_sec.png").string());
    EXPECT_EQ(MWOneNoteStorageExplorer(nullptr).pathToSectionIcon(), "");
}

TEST_F(Resources, ScaleVariants) {
    const auto folder = app / "AF_OneNote.bundle";
    writePNG(folder / "ico_bar.png", 1);
    writePNG(folder / "ico_bar@2x.png", 2);
    writePNG(folder / "ico_bar@3x.png", 3);
    const struct {
        double scale;
        int64_t width;
    } cases[] = {{1.0, 1}, {2.0, 2}, {3.0, 3}};
    for (const auto& c : cases) {
        MWResources::setScreenScale(c.scale);
        EXPECT_EQ(MWOneNote::Format()->icon().pixelWidth(), c.width) << c.scale;
    }
    // Only a larger variant: a plain screen takes it rather than nothing.
    fs::remove(folder / "ico_bar.png");
    MWResources::setScreenScale(1.0);
    EXPECT_EQ(MWOneNote::Format()->icon().pixelWidth(), 2);
}

TEST_F(Resources, PackageIconIsSharedByAllKinds) {
    EXPECT_TRUE(MWZip::Archive()->icon().isEmpty());
    writePNG(app / "AA_Base.bundle" / "ico_arc@2x.png", 7);
    for (const std::shared_ptr<MWArchive>& archive :
         {std::shared_ptr<MWArchive>(MWZip::Archive()), std::shared_ptr<MWArchive>(MWOnePkg::Archive()),
          std::shared_ptr<MWArchive>(MWPellPkg::Archive())})
        EXPECT_EQ(archive->icon().pixelWidth(), 7) << archive->name();
}

TEST_F(Resources, UnreadableImagesAreEmpty) {
    const auto folder = app / "AF_OneNote.bundle";
    fs::create_directories(folder);
    std::ofstream(folder / "pic_logo.png") << "not a picture";
    EXPECT_TRUE(MWOneNote::Format()->logo().isEmpty());
    EXPECT_TRUE(MWImage::imageWithContentsOfFile("").isEmpty());
    EXPECT_TRUE(MWImage::imageWithContentsOfFile((app / "none.png").string()).isEmpty());
    // A name that is a path is not looked up outside the bundle.
    writePNG(app / "outside.png", 2);
    EXPECT_FALSE(MWResources::pathForImage("AF_OneNoteNS_OSX", "../outside"));
}

TEST(MWFormatStorages, SupportedStorageIdentifiers) {
    EXPECT_EQ(MWOneNote::Format()->supportedStorages(),
              (std::set<std::string>{"AC", "WD", "SD", "SP", "OB", "SO"}));
    EXPECT_EQ(MWPellary::Format()->supportedStorages(), (std::set<std::string>{"AC", "WD"}));
}

}  // namespace
