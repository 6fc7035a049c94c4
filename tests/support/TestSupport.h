#pragma once
// Helpers shared by every test binary: where the real fixture files are, what
// the fixture corpus holds, and a scratch folder that is removed when the test
// ends. (StoreFixtures.h adds the revision-store helpers.)

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// Root of the real OneNote fixtures. Taken from the PELLARY_FIXTURES_DIR
// environment variable when set (CTest sets it), else from the build setting.
std::filesystem::path fixturesDir();

// A fixture by its path below the fixtures root.
std::filesystem::path fixture(const std::string& relative);

// Every regular file below the fixtures root whose name ends in one of the
// given extensions (".one", ".onetoc2", ...), sorted.
std::vector<std::filesystem::path> fixturesWithExtension(const std::vector<std::string>& extensions);

// A fixture's path below the fixtures root, '/'-separated
// ("onenote/apache-tika/testOneNote.one").
std::string fixtureName(const std::filesystem::path& path);

// The same as a test name: every character but letters and digits becomes '_'.
std::string fixtureTestName(const std::filesystem::path& path);

// Names each case of a test suite parameterised by fixture paths:
// INSTANTIATE_TEST_SUITE_P(..., ValuesIn(files), TestSupport::FixtureTestName()).
struct FixtureTestName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return fixtureTestName(info.param);
    }
};

// The fixtures in the FSSHTTP packaging (named so by the fixtures' README),
// by fixtureName.
const std::set<std::string>& packagedFixtures();

// Whole file as bytes.
std::vector<unsigned char> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// A fresh, empty folder under the system temporary folder, removed by the
// destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace TestSupport
