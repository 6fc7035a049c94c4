// The work folders of sections and pages, under temporary and cache bases
// pointed into a test folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "TestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPath.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;

namespace {

// Points the temporary and cache bases into a folder of its own while it
// lives.
class Bases {
public:
    Bases() : temp_(saved("TMPDIR")), cache_(saved("XDG_CACHE_HOME")) {
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        MWPathConst::resetForTesting();
    }
    ~Bases() {
        restore("TMPDIR", temp_);
        restore("XDG_CACHE_HOME", cache_);
        MWPathConst::resetForTesting();
    }
    const fs::path& root() const { return dir_.path(); }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    TestSupport::TempDir dir_;
    std::optional<std::string> temp_;
    std::optional<std::string> cache_;
};

struct Page {
    std::shared_ptr<MWSection> section;
    std::shared_ptr<MWSection> parentSection() const { return section; }
};

std::shared_ptr<MWSection> sectionWithGuid(const std::string& guid) {
    auto section = std::make_shared<MWSection>(nullptr);
    section->setFileIdentityGuid(KRUUID::newWithString(guid));
    return section;
}

bool inside(const std::string& path, const fs::path& folder) {
    const auto relative = fs::path(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

TEST(WorkFolders, SectionFoldersAreNamedByTheSectionAndMadeOnce) {
    Bases bases;
    auto section = sectionWithGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    const std::string name = "section_0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

    struct Case {
        const char* what;
        std::string (*folder)(const MWSection&);
        std::string (*base)();
        bool temporary;
    };
    const Case cases[] = {
        {"picture temp", &MWPath::toSectionPictureTemp, &MWPathConst::toPictureTemp, true},
        {"attachment temp", &MWPath::toSectionAttachmentTemp, &MWPathConst::toAttachmentTemp, true},
        {"ink temp", &MWPath::toSectionInkTemp, &MWPathConst::toPictureTemp, true},
        {"picture cache", &MWPath::toSectionPictureCache, &MWPathConst::toPictureCache, false},
        {"attachment cache", &MWPath::toSectionAttachmentCache, &MWPathConst::toAttachmentCache, false},
        {"ink cache", &MWPath::toSectionInkCache, &MWPathConst::toPictureCache, false},
        {"pdf cache", &MWPath::toSectionPDFCache, &MWPathConst::toPDFCache, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.folder(*section);
        EXPECT_EQ(fs::path(folder), fs::path(c.base()) / name);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(inside(folder, bases.root() / (c.temporary ? "tmp" : "cache")));
        // A second call gives the same folder and keeps what is in it.
        std::ofstream(fs::path(folder) / "kept") << "x";
        EXPECT_EQ(c.folder(*section), folder);
        EXPECT_TRUE(fs::exists(fs::path(folder) / "kept"));
    }
    EXPECT_EQ(MWPath::toSection(*section, (bases.root() / "elsewhere").string()),
              (bases.root() / "elsewhere" / name).string());
}

TEST(WorkFolders, SectionWithoutIdentityKeepsOneFolder) {
    Bases bases;
    auto section = std::make_shared<MWSection>(nullptr);
    const std::string first = MWPath::toSectionPictureCache(*section);
    EXPECT_EQ(MWPath::toSectionPictureCache(*section), first);
    EXPECT_EQ(fs::path(first).filename().string().rfind("section_", 0), 0u);
    auto other = std::make_shared<MWSection>(nullptr);
    EXPECT_NE(MWPath::toSectionPictureCache(*other), first);
}

TEST(WorkFolders, PagesUseTheirSectionsFolders) {
    Bases bases;
    const Page page{sectionWithGuid("11111111-2222-3333-4444-555555555555")};
    const MWSection& section = *page.section;
    EXPECT_EQ(MWPath::toPagePictureTemp(page), MWPath::toSectionPictureTemp(section));
    EXPECT_EQ(MWPath::toPageAttachmentTemp(page), MWPath::toSectionAttachmentTemp(section));
    EXPECT_EQ(MWPath::toPageInkTemp(page), MWPath::toSectionPictureTemp(section));
    EXPECT_EQ(MWPath::toPagePictureCache(page), MWPath::toSectionPictureCache(section));
    EXPECT_EQ(MWPath::toPageAttachmentCache(page), MWPath::toSectionAttachmentCache(section));
    EXPECT_EQ(MWPath::toPageInkCache(page), MWPath::toSectionPictureCache(section));
    EXPECT_EQ(MWPath::toPagePDFCache(page), MWPath::toSectionPDFCache(section));
    EXPECT_EQ(MWPath::toPage(page, MWPathConst::toPDFCache()), MWPath::toSectionPDFCache(section));

    // Each unique folder is new, and all lie in the attachment folder.
    const std::string a = MWPath::toPageAttachmentTempUnique(page);
    const std::string b = MWPath::toPageAttachmentTempUnique(page);
    EXPECT_NE(a, b);
    for (const auto& folder : {a, b}) {
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(fs::path(folder).parent_path(), fs::path(MWPath::toSectionAttachmentTemp(section)));
    }

    // A page without a section has no folder.
    EXPECT_THROW(MWPath::toPagePictureTemp(Page{}), KRException);
    EXPECT_THROW(MWPath::toPageAttachmentTempUnique(Page{}), KRException);
}

TEST(WorkFolders, AFolderThatCannotBeMadeIsAnError) {
    Bases bases;
    // A file where the base folder should be.
    std::ofstream(bases.root() / "blocked") << "x";
    auto section = sectionWithGuid("11111111-2222-3333-4444-555555555555");
    EXPECT_THROW(MWPath::toSection(*section, (bases.root() / "blocked").string()), KRException);
}
