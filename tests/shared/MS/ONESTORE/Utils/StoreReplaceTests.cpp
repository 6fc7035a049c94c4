// Whole-store changes on a scratch copy: the store takes the result only when
// the change completes, for a store opened by path and for one over a
// caller's stream, and a change nested in another is put in place once, by
// the outer one.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "StoreOpsSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace StoreOps;

const char* const kSection = "onenote/apache-tika/testOneNote2016.one";

std::set<UUIDex> osidsOf(StreamOS& stream) {
    const auto osids = copy_osids(stream);
    return {osids.begin(), osids.end()};
}

TEST(StoreReplace, StoreOverCallersStream) {
    auto source = openFixture(kSection);
    const ObjectConverter failing = [](ObjectConverterScope&) {
        throw std::runtime_error("converter failed");
    };
    auto bytes =
        std::make_shared<std::stringstream>(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    StreamOS destination;
    destination.Open(bytes, FileReadModeAll);

    EXPECT_THROW(copy_and_compress(*source, destination, failing), std::runtime_error);
    EXPECT_TRUE(bytes->str().empty());
    EXPECT_EQ(destination.Length(), 0);

    copy_and_compress(*source, destination, ObjectConverter());
    EXPECT_EQ(destination.Length(), static_cast<long long>(bytes->str().size()));
    // What the caller's stream holds is the whole store.
    auto copied = std::make_shared<std::stringstream>(
        bytes->str(), std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    StreamOS reread;
    reread.Open(copied, FileReadModeAll);
    EXPECT_EQ(osidsOf(reread), osidsOf(*source));
    EXPECT_TRUE(validate(reread));
}

TEST(StoreReplace, NestedChangesArePutInPlaceOnce) {
    TestSupport::TempDir dir;
    auto source = openFixture(kSection);
    auto destination = openStore(dir / "copy.one", true);
    EXPECT_THROW(
        _replace_on_success(*destination,
                            [&] {
                                copy_and_compress(*source, *destination, ObjectConverter());
                                throw std::runtime_error("the outer change fails after the inner one");
                            }),
        std::runtime_error);
    EXPECT_EQ(destination->Length(), 0);
    EXPECT_TRUE(TestSupport::readFile(dir / "copy.one").empty());

    _replace_on_success(*destination, [&] { copy_and_compress(*source, *destination, ObjectConverter()); });
    EXPECT_EQ(osidsOf(*destination), osidsOf(*source));
    EXPECT_EQ(static_cast<long long>(TestSupport::readFile(dir / "copy.one").size()), destination->Length());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

// The positions of the property sets whose object ID stream header says
// that no further stream follows (bit 31 of its last byte set).
std::vector<uint64_t> plainStreamHeaders(StreamOS& stream, const std::vector<unsigned char>& bytes) {
    std::vector<uint64_t> found;
    walk_file_nodes(stream, [&](const FileNodeRef& ref) {
        auto* node = dynamic_cast<ObjectSpaceObjectFileNode*>(ref.node.get());
        if (!node || is_bad(node->GetFndChunkRef())) return;
        const uint64_t p = node->GetFndChunkRef()->GetPosition();
        if (bytes.at(p + 3) == 0x80) found.push_back(p);
    });
    return found;
}

TEST(StoreReplace, StreamRepairFailingMidwayLeavesTheStoreAsItWas) {
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, TestSupport::fixture(kSection));
    auto damaged = TestSupport::readFile(path);
    std::vector<uint64_t> headers;
    {
        auto stream = openStore(path);
        headers = plainStreamHeaders(*stream, damaged);
    }
    ASSERT_GE(headers.size(), 2u);
    // The first header wrongly claims context IDs (a flag the repair
    // rewrites); the last one claims an object space ID stream that is not
    // there, so the repair cannot rewrite it in the same bytes.
    damaged[headers.front() + 3] |= 0x40;
    damaged[headers.back() + 3] &= 0x7F;
    TestSupport::writeFile(path, damaged);

    auto stream = openStore(path, true);
    EXPECT_THROW(fix_extended_streams(*stream), std::runtime_error);
    EXPECT_EQ(TestSupport::readFile(path), damaged);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
