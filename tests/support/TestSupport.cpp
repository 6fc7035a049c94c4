#include "TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace TestSupport {

fs::path fixturesDir() {
    if (const char* env = std::getenv("PELLARY_FIXTURES_DIR"); env && *env) return fs::path(env);
    return fs::path(PELLARY_FIXTURES_DIR_DEFAULT);
}

fs::path fixture(const std::string& relative) {
    return fixturesDir() / relative;
}

std::vector<fs::path> fixturesWithExtension(const std::vector<std::string>& extensions) {
    std::vector<fs::path> out;
    if (!fs::exists(fixturesDir())) return out;
    for (const auto& entry : fs::recursive_directory_iterator(fixturesDir())) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string fixtureName(const fs::path& path) {
    return fs::relative(path, fixturesDir()).generic_string();
}

std::string fixtureTestName(const fs::path& path) {
    std::string name = fixtureName(path);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

const std::set<std::string>& packagedFixtures() {
    static const std::set<std::string> names = {
        "onenote/onenote.rs/New Section 1.one",
        "onenote/onenote.rs/Open Notebook.onetoc2",
        "onenote/onenote.rs/Schnelle Notizen.one",
        "onenote/onenote.rs/New Section Group/New Section 1.one",
        "onenote/onenote.rs/New Section Group/New Section 2.one",
        "onenote/onenote.rs/New Section Group/Open Notebook.onetoc2",
        "onenote/onenote.rs/OneNote_RecycleBin/OneNote_DeletedPages.one",
        "onenote/onenote.rs/OneNote_RecycleBin/Open Notebook.onetoc2",
        "onenote/onenote.rs/non-legacy/New Section 1 2.one",
        "onenote/onenote.rs/non-legacy/New Section 2.one",
        "onenote/onenote.rs/non-legacy/New Section 3.one",
        "onenote/interop-testsuites/Resources/AlternativePackaging.one",
        "onenote/interop-testsuites/Resources/AlternativePackaging.onetoc2",
        "onenote/apache-tika/testOneNote2007OrEarlier.one",
        "onenote/apache-tika/testOneNote2007OrEarlier2.one",
        "onenote/apache-tika/testOneNoteEmbeddedImage.one",
        "onenote/apache-tika/testOneNoteFromOffice365.one",
        "onenote/apache-tika/testOneNoteFromOffice365-2.one",
    };
    return names;
}

std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() / ("pellary-test-" + std::to_string(rd()));
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace TestSupport
