// Tables of contents as real files store them, and the entry rules of the
// root container.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

using namespace OMTest;
namespace fs = std::filesystem;

namespace {

bool isNativeToc(const fs::path& path) {
    static const std::array<unsigned char, 16> toc = {0xA1, 0x2F, 0xFF, 0x43, 0xD9, 0xEF, 0x76, 0x4C,
                                                      0x9E, 0xE2, 0x10, 0xEA, 0x57, 0x22, 0x76, 0x5F};
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 16> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    return head == toc;
}

// The file names of the entries, one per line.
std::string entries(JcidPersistablePropertyContainerForTOC& toc) {
    std::string out;
    for (auto* entry : *toc.GetChildElements()) out += entry->GetFolderChildFilename().utf8() + "\n";
    return out;
}

}  // namespace

TEST(TocFixtures, EveryEntryIsListedWithItsFileName) {
    size_t tocs = 0;
    size_t named = 0;
    for (const auto& path : TestSupport::fixturesWithExtension({".onetoc2"})) {
        if (!isNativeToc(path)) continue;
        SCOPED_TRACE(TestSupport::fixtureName(path));
        auto stream = openStore(path, false);
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            ReadSpace read = readObjectSpace(*stream, osid);
            auto* space = dynamic_cast<TocObjectSpace*>(read.space.get());
            if (!space) continue;
            ++tocs;
            JcidPersistablePropertyContainerForTOC& toc = *space->PropertyContainerForTOC();
            std::cout << "[ entries  ] " << TestSupport::fixtureName(path) << "\n" << entries(toc);
            EXPECT_EQ(toc.GetChildElements()->size(), toc.GetChildElementsIDs().size());
            std::map<UUID, uint32_t> firstOrdering;
            for (auto* entry : *toc.GetChildElements()) {
                EXPECT_EQ(entry->GetParent(), &toc);
                EXPECT_TRUE(dynamic_cast<JcidPersistablePropertyContainerForTOCSection*>(entry));
                if (!entry->GetFolderChildFilename().empty()) ++named;
                firstOrdering.emplace(entry->GetFileIdentityGuid(), entry->GetNotebookElementOrderingId());
                EXPECT_EQ(toc.NotebookElementOrderingIdForGUID(entry->GetFileIdentityGuid()),
                          firstOrdering[entry->GetFileIdentityGuid()]);
            }
            EXPECT_FALSE(toc.HasChanges());
        }
    }
    EXPECT_GE(tocs, 6u);
    EXPECT_GT(named, 10u);
}

TEST(TocFixtures, GoldenEntriesOfOneNotebook) {
    auto stream =
        openStore(TestSupport::fixture("onenote/aspose-note-net/Text/Open Notebook.onetoc2"), false);
    std::string listed;
    for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
        ReadSpace read = readObjectSpace(*stream, osid);
        if (auto* space = dynamic_cast<TocObjectSpace*>(read.space.get())) {
            listed += entries(*space->PropertyContainerForTOC());
        }
    }
    EXPECT_EQ(listed, "ApplyNumberingOnText.one\nApplyNumberingOnTextout.one\nAspose.one\nAspose22.one\n");
}

TEST(TocContainer, NewEntriesAndOrderingLookup) {
    auto factory =
        std::make_shared<FormatObjectFactory>(testId(900), nullptr, std::vector<MSONESTORE::RootReference>{});
    TocObjectSpace space(testId(901), factory, nullptr);
    JcidPersistablePropertyContainerForTOC& toc = *space.PropertyContainerForTOC();
    const UUID a = UUID::Parse("0000000a-0000-0000-0000-000000000000");
    const UUID b = UUID::Parse("0000000b-0000-0000-0000-000000000000");
    EXPECT_EQ(toc.NotebookElementOrderingIdForGUID(a), 0u);

    JcidPersistablePropertyContainerForTOCSection* first = toc.CreateSection();
    EXPECT_EQ(first->GetNotebookColor(), 0u);
    EXPECT_EQ(first->GetNotebookElementOrderingId(), 0u);
    EXPECT_EQ(first->GetParent(), &toc);
    first->SetFileIdentityGuid(a);
    first->SetNotebookElementOrderingId(7);
    first->SetFolderChildFilename(L"First.one");
    JcidPersistablePropertyContainerForTOCSection* second = toc.CreateSection();
    second->SetFileIdentityGuid(a);
    second->SetNotebookElementOrderingId(9);
    EXPECT_EQ(toc.NotebookElementOrderingIdForGUID(a), 7u);
    EXPECT_EQ(toc.NotebookElementOrderingIdForGUID(b), 0u);

    toc.GatherChanges();
    EXPECT_EQ(toc.GetChildElementsIDs(), (std::list<UUIDex>{first->GetOid(), second->GetOid()}));
    EXPECT_NE(first->GetOid(), second->GetOid());

    // Without a factory there is nothing to make entries with.
    JcidPersistablePropertyContainerForTOC bare;
    EXPECT_THROW(bare.CreateSection(), std::runtime_error);
}
