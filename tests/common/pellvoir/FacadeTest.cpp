#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../shared/MS/ONE/support/OneDump.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/pellvoir/Converter.h"
#include "common/pellvoir/Facade.h"
#include "common/pellvoir/Stream.h"
#include "shared/utils/FSManager.h"

using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

String text(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

// A container section made from a real one by the conversion.
fs::path containerSection(const TestSupport::TempDir& dir, const char* fixture) {
    fs::create_directories(dir / "Notebook");
    TestSupport::copyInto(dir, TestSupport::fixture(fixture), "Notebook/S.one");
    auto fm = std::make_shared<FSManager>();
    Pellvoir::FolderConverterFromOneNote(fm, fm).process(text(dir / "Notebook"));
    return dir / "Notebook" / "S.pyldoc";
}

// The search service hands over an open file, not a path: the container
// opens over any byte source, reading every object from the store.
TEST(PellvoirFacade, OpensOverABytesourceAndClonesAsAContainer) {
    TestSupport::TempDir dir;
    const auto path = containerSection(dir, "onenote/apache-tika/testOneNote.one");
    std::ostringstream byPath;
    Pellvoir::Facade facade(nullptr, text(path), nullptr);
    OMTest::dumpFacade(facade, byPath);
    ASSERT_NE(byPath.str().find("page 1 "), std::string::npos);

    const auto bytes = TestSupport::readFile(path);
    auto source = std::make_shared<std::stringstream>(std::string(bytes.begin(), bytes.end()),
                                                      std::ios::in | std::ios::out | std::ios::binary);
    Pellvoir::Facade overBytes(nullptr, source, nullptr);
    std::ostringstream byBytes;
    OMTest::dumpFacade(overBytes, byBytes);
    EXPECT_EQ(byBytes.str(), byPath.str());

    // The same bytes through the OneNote facade are no OneNote file.
    MSONE::Facade plain(text(path), nullptr);
    EXPECT_ANY_THROW(plain.GetSectionInfo(nullptr, nullptr));

    auto copy = facade.clone();
    EXPECT_TRUE(std::dynamic_pointer_cast<Pellvoir::Facade>(copy));
    EXPECT_TRUE(std::dynamic_pointer_cast<Pellvoir::Stream>(MSONE::stream_inp(*copy)));
}

}  // namespace
