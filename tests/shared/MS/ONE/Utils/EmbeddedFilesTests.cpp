// Files stored in a section: listed, copied out byte for byte, and a new one
// stored and read back, each through a store of its own.

#include <gtest/gtest.h>

#include <sstream>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;

const char* kWithFiles = "onenote/interop-testsuites/Resources/OneWithFileData.one";

TEST(EmbeddedFiles, StoredFilesAreListedAndCopiedOut) {
    Facade facade(String(TestSupport::fixture(kWithFiles).wstring()), nullptr);
    const auto files = MSONESTORE::embedded_list_read(*facade.fileStream(MSONESTORE::FileReadModeAll));
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(facade.HasAttachment(files.front()));
    EXPECT_FALSE(facade.HasAttachment(UUID::Create()));
    std::ostringstream out;
    embedded_extract(facade, out, files.front());
    EXPECT_FALSE(out.str().empty());
    std::ostringstream none;
    embedded_extract(facade, none, UUID::Create());
    EXPECT_TRUE(none.str().empty());
}

TEST(EmbeddedFiles, AStoredStreamReadsBackEqual) {
    TestSupport::TempDir dir;
    const auto copy = TestSupport::copyInto(dir, TestSupport::fixture(kWithFiles));
    auto facade = Facade::Create(String(copy.wstring()));
    std::istringstream in(std::string("stored bytes \x01\x02\x03", 16));
    const UUID id = embedded_append(in, *facade, UUID::Create());
    ASSERT_NE(id, UUID::Empty());
    Facade reader(String(copy.wstring()), nullptr);
    EXPECT_TRUE(reader.HasAttachment(id));
    std::ostringstream out;
    embedded_extract(reader, out, id);
    EXPECT_EQ(out.str(), std::string("stored bytes \x01\x02\x03", 16));
}

}  // namespace
