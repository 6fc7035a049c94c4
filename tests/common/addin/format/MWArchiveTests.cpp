#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/addin/format/MWArchive.h"
#include "shared/UtilsNS/KRException.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    std::string data;
};

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A cabinet of one folder stored without compression, small enough for one
// data block.
void writeCab(const fs::path& path, const std::vector<Entry>& entries) {
    std::string files, data;
    for (const auto& e : entries) {
        put32(files, static_cast<uint32_t>(e.data.size()));
        put32(files, static_cast<uint32_t>(data.size()));
        put16(files, 0);       // folder
        put16(files, 0x5A21);  // date
        put16(files, 0);       // time
        put16(files, 0x20);    // archive attribute
        files += e.name;
        files.push_back('\0');
        data += e.data;
    }
    ASSERT_LE(data.size(), 32768u);
    const uint32_t headerSize = 36, folderSize = 8;
    const uint32_t filesOffset = headerSize + folderSize;
    const uint32_t dataOffset = filesOffset + static_cast<uint32_t>(files.size());
    const uint32_t total = dataOffset + 8 + static_cast<uint32_t>(data.size());
    std::string cab = "MSCF";
    put32(cab, 0);
    put32(cab, total);
    put32(cab, 0);
    put32(cab, filesOffset);
    put32(cab, 0);
    cab.push_back(3);
    cab.push_back(1);
    put16(cab, 1);
    put16(cab, static_cast<uint16_t>(entries.size()));
    put16(cab, 0);
    put16(cab, 0);
    put16(cab, 0);
    put32(cab, dataOffset);  // folder: first data block, one block, stored
    put16(cab, 1);
    put16(cab, 0);
    cab += files;
    put32(cab, 0);  // no checksum
    put16(cab, static_cast<uint16_t>(data.size()));
    put16(cab, static_cast<uint16_t>(data.size()));
    cab += data;
    std::ofstream(path, std::ios::binary) << cab;
}

struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;
};

void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        uLong madeBy = 0;
        if (e.link) {
            info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
            madeBy = (3 << 8) | 20;
        }
        ASSERT_EQ(
            zipOpenNewFileInZip4(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0),
            ZIP_OK);
        zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything below a folder, '/'-separated and sorted, folders with a '/'.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> names;
    if (!fs::exists(root)) return names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(e.path(), root).generic_string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MWArchive, KindsAndTraits) {
    EXPECT_EQ(MWOnePkg::Archive(), MWOnePkg::Archive());
    EXPECT_EQ(MWZipTraits::Shared(), MWZipTraits::Shared());
    EXPECT_EQ(MWOnePkg::Archive()->name(), "OnePkg");
    EXPECT_EQ(MWZip::Archive()->name(), "Zip");
    EXPECT_EQ(MWPellPkg::Archive()->name(), "PellPkg");
    EXPECT_TRUE(MWOnePkg::Archive()->traits()->isPathToPackage("Notebook.onepkg"));
    EXPECT_FALSE(MWOnePkg::Archive()->traits()->isPathToPackage("Notebook.ONEPKG"));
    EXPECT_TRUE(MWZip::Archive()->traits()->isPathToPackage("/x/N.zip"));
    EXPECT_FALSE(MWArchiveTraits().isPathToPackage("N."));
    EXPECT_EQ(MWPellPkg::Archive()->traits()->fileNameForPackage("Notebook"), "Notebook.pellpkg");
    EXPECT_EQ(MWOnePkgTraits::Shared()->defaultFormat(), MWOneNote::Format());
    EXPECT_EQ(MWZipTraits::Shared()->defaultFormat(), MWPellary::Format());
    EXPECT_EQ(MWPellPkgTraits::Shared()->defaultFormat(), MWPellary::Format());
}

// The real package unpacks into a notebook folder whose table of contents
// and sections are readable stores.
TEST(MWArchive, OneNotePackageFixtureUnpacksIntoANotebook) {
    TestSupport::TempDir dir;
    const auto target = dir / "Notebook";
    auto op = MWOnePkg::Archive()->extractPackageAtPath(
        TestSupport::fixture("onenote/strelka/test.onepkg").string(), target.string(), nullptr);
    ASSERT_TRUE(op);
    ASSERT_TRUE(fs::exists(dir.path()));
    EXPECT_FALSE(fs::exists(target));  // nothing before the operation runs
    op->start();
    EXPECT_TRUE(MWOneNote::isNotebookAtPath(target.string(), {MWOneNote::Format()}));
    size_t tocs = 0, sections = 0;
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        const auto name = e.path().string();
        const auto traits = MWOneNote::Format()->traits();
        if (!traits->isPathToFile(name)) continue;
        (traits->isPathToTOC(name) ? tocs : sections)++;
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(TestSupport::openStore(e.path()));
    }
    EXPECT_GE(tocs, 1u);
    EXPECT_GE(sections, 1u);
    // Only the target is left beside the package's folder: no staging remains.
    EXPECT_EQ(listing(dir.path()).front(), "Notebook/");
    for (const auto& name : listing(dir.path())) EXPECT_EQ(name.rfind("Notebook/", 0), 0u) << name;
}

TEST(MWArchive, CabinetEntriesLandInSubFoldersAndReplaceWhatIsThere) {
    TestSupport::TempDir dir;
    writeCab(dir / "p.onepkg", {{"a\\b.one", "B"}, {"T.onetoc2", "T"}, {"c", "C"}});
    const auto target = dir / "nb";
    fs::create_directories(target / "c" / "old");  // a folder where a file comes
    std::ofstream(target / "T.onetoc2") << "old";
    std::ofstream(target / "keep.txt") << "k";
    EXPECT_TRUE(MWMSPackHelper::extractCab((dir / "p.onepkg").string(), target.string()));
    EXPECT_EQ(slurp(target / "a" / "b.one"), "B");
    EXPECT_EQ(slurp(target / "T.onetoc2"), "T");
    EXPECT_EQ(slurp(target / "c"), "C");
    EXPECT_EQ(slurp(target / "keep.txt"), "k");
    EXPECT_EQ(listing(dir.path()).size(), 1u + listing(target).size() + 1u);  // p.onepkg, nb/, its content
}

TEST(MWArchive, NoCabinetRaisesTheCabinetError) {
    TestSupport::TempDir dir;
    std::ofstream(dir / "x.onepkg") << "not a cabinet at all";
    try {
        MWMSPackHelper::extractCab((dir / "x.onepkg").string(), (dir / "nb").string());
        FAIL() << "no exception";
    } catch (const KRException& e) {
        EXPECT_EQ(e.name(), "CAB_EXTRACT");
        EXPECT_EQ(e.reason(), "MWCabDataSource.extract - cabinet reference is nil");
    }
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"x.onepkg"});
}

// Hostile packages fail whole and leave the target as it was.
TEST(MWArchive, HostileCabinetsAreRefused) {
    const std::vector<std::vector<Entry>> cases = {
        {{"ok.one", "1"}, {"..\\escape.one", "x"}},
        {{"ok.one", "1"}, {"a/../../escape.one", "x"}},
        {{"/abs.one", "x"}},
        {{"C:\\abs.one", "x"}},
        {{"", "x"}},
    };
    for (const auto& entries : cases) {
        SCOPED_TRACE(entries.back().name);
        TestSupport::TempDir dir;
        writeCab(dir / "p.onepkg", entries);
        fs::create_directories(dir / "nb");
        std::ofstream(dir / "nb" / "ok.one") << "mine";
        EXPECT_THROW(MWMSPackHelper::extractCab((dir / "p.onepkg").string(), (dir / "nb").string()),
                     KRException);
        EXPECT_EQ(slurp(dir / "nb" / "ok.one"), "mine");
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"nb/", "nb/ok.one", "p.onepkg"}));
    }
    TestSupport::TempDir dir;
    writeCab(dir / "p.onepkg", {{"a.one", "1"}, {"b.one", "2"}, {"c.one", "3"}});
    MWPackageLimits few;
    few.maxEntries = 2;
    EXPECT_THROW(MWMSPackHelper::extractCab((dir / "p.onepkg").string(), (dir / "nb").string(), few),
                 KRException);
    MWPackageLimits small;
    small.maxBytes = 2;
    EXPECT_THROW(MWMSPackHelper::extractCab((dir / "p.onepkg").string(), (dir / "nb").string(), small),
                 KRException);
    EXPECT_FALSE(fs::exists(dir / "nb"));
}

TEST(MWArchive, ZipAndProductPackagesUnpack) {
    TestSupport::TempDir dir;
    writeZip(dir / "n.zip", {{"Notes.pyldoc", "S"}, {"dir/", ""}, {"G\\T.pyltoc", "T"}, {"./x/y.bin", "Y"}});
    auto op =
        MWZip::Archive()->extractPackageAtPath((dir / "n.zip").string(), (dir / "nb").string(), nullptr);
    op->start();
    EXPECT_EQ(listing(dir / "nb"),
              (std::vector<std::string>{"G/", "G/T.pyltoc", "Notes.pyldoc", "dir/", "x/", "x/y.bin"}));
    EXPECT_EQ(slurp(dir / "nb" / "G" / "T.pyltoc"), "T");
    fs::copy_file(dir / "n.zip", dir / "n.pellpkg");
    MWPellPkg::Archive()
        ->extractPackageAtPath((dir / "n.pellpkg").string(), (dir / "nb2").string(), nullptr)
        ->start();
    EXPECT_EQ(listing(dir / "nb2"), listing(dir / "nb"));
}

TEST(MWArchive, HostileZipsAreRefused) {
    const std::string bomb(1024 * 1024, '\0');
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    const std::vector<Case> cases = {
        {"zip slip", {{"ok.one", "1"}, {"../../evil.one", "x"}}},
        {"absolute", {{"/tmp/evil.one", "x"}}},
        {"backslash slip", {{"a\\..\\..\\evil.one", "x"}}},
        {"link", {{"ok.one", "1"}, {"l", "/etc/passwd", true}}},
        {"bomb", {{"ok.one", "1"}, {"zeros", bomb}}},
        {"file then folder", {{"a", "1"}, {"a/b", "2"}}},
    };
    MWPackageLimits limits;
    limits.maxBytes = 64 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir dir;
        writeZip(dir / "p.zip", c.entries);
        EXPECT_THROW(MWZipHelper::unzipFileAtPath((dir / "p.zip").string(), (dir / "nb").string(), limits),
                     KRException);
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"p.zip"});
    }
    TestSupport::TempDir dir;
    std::ofstream(dir / "x.zip") << "no zip";
    auto op =
        MWZip::Archive()->extractPackageAtPath((dir / "x.zip").string(), (dir / "nb").string(), nullptr);
    EXPECT_THROW(op->start(), KRException);  // the operation fails, it does not report success
    writeZip(dir / "many.zip", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    MWPackageLimits few;
    few.maxEntries = 2;
    EXPECT_THROW(MWZipHelper::unzipFileAtPath((dir / "many.zip").string(), (dir / "nb").string(), few),
                 KRException);
    EXPECT_FALSE(fs::exists(dir / "nb"));
}

}  // namespace
