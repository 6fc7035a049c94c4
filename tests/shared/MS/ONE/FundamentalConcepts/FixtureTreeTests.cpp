// Every object space of every native fixture builds its typed tree from its
// current revision: the roots of its kind are there, every reference a node
// makes is bound to an object or reported, no walk finds the tree damaged,
// and every object of the revision ends owned by the object space.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"

using namespace OMTest;
namespace fs = std::filesystem;

namespace {

// The [MS-ONESTORE] guidFileFormat of a native store, as stored at offset 48.
bool isNativeStore(const fs::path& path) {
    static const std::array<unsigned char, 16> native = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                                         0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 64> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    return std::equal(native.begin(), native.end(), head.begin() + 48);
}

struct TreeCount {
    size_t nodes = 0;
    size_t references = 0;
    size_t unresolved = 0;
};

TreeCount countTree(ObjectSpace& space) {
    TreeCount count;
    for (auto root : {space.ContentRoot(), space.MetaDataRoot(), space.VersionMetaDataRoot()}) {
        if (!root) continue;
        for (FormatObject* node : tree_pre_order(*root)) {
            ++count.nodes;
            auto* frame = dynamic_cast<IFrameNode*>(node);
            if (!frame) continue;
            for (const auto& reference : frame->Frame().References()) {
                count.references += reference.ids.size();
                count.unresolved += reference.ids.size() - reference.objects.size();
            }
        }
    }
    return count;
}

}  // namespace

TEST(FixtureTrees, EveryObjectSpaceBuildsItsTypedTree) {
    size_t files = 0;
    size_t spaces = 0;
    size_t nodes = 0;
    for (const auto& path : TestSupport::fixturesWithExtension({".one", ".onetoc2"})) {
        const std::string name = fs::relative(path, TestSupport::fixturesDir()).generic_string();
        if (name.find("/fuzzed/") != std::string::npos || !isNativeStore(path)) continue;
        SCOPED_TRACE(name);
        ++files;
        auto stream = openStore(path, false);
        size_t fileNodes = 0;
        size_t fileUnresolved = 0;
        size_t locked = 0;
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            LogCapture log;
            ReadSpace read;
            try {
                read = readObjectSpace(*stream, osid);
            } catch (const MSONESTORE::LockedError&) {
                ++locked;  // a protected section without its password
                continue;
            }
            if (!read.revision) continue;
            ++spaces;
            ASSERT_TRUE(read.space) << osid.toString().toUTF8();
            ObjectSpace& space = *read.space;
            EXPECT_TRUE(space.ContentRoot()) << osid.toString().toUTF8();
            if (stream->is_toc()) {
                EXPECT_TRUE(dynamic_cast<TocObjectSpace*>(&space));
            } else if (MSONESTORE::is_root_osid(*stream, osid)) {
                auto* section = dynamic_cast<SectionObjectSpace*>(&space);
                ASSERT_TRUE(section);
                EXPECT_TRUE(section->SectionNode());
            } else {
                auto* page = dynamic_cast<PageObjectSpace*>(&space);
                ASSERT_TRUE(page);
                EXPECT_TRUE(page->PageManifestNode());
                EXPECT_TRUE(page->PageMetaData());
            }
            EXPECT_FALSE(space.IsDamaged()) << (space.Damage().empty() ? "" : space.Damage().front());
            // Every stored object of the revision is owned by the space.
            EXPECT_EQ(space.FormatObjects_const().size(), read.objects);

            const TreeCount count = countTree(space);
            EXPECT_EQ(count.unresolved, log.count("Error when building hierarchy for "));
            fileNodes += count.nodes;
            fileUnresolved += count.unresolved;
        }
        nodes += fileNodes;
        std::cout << "[ tree     ] " << name << ": " << fileNodes << " nodes, " << fileUnresolved
                  << " unresolved references"
                  << (locked ? ", locked object spaces " + std::to_string(locked) : "") << "\n";
    }
    EXPECT_GT(files, 30u);
    EXPECT_GT(spaces, 60u);
    EXPECT_GT(nodes, 1000u);
}
