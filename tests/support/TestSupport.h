#pragma once
// Helpers shared by every test binary: where the real fixture files are and
// a scratch folder that is removed when the test ends.

#include <filesystem>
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
