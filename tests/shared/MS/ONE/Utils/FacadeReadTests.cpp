// Reading every native fixture through the file facade: file type, the page
// index, every page into its tree, titles against the cached ones, the
// current revision, search text, and the file left byte for byte as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <set>
#include <sstream>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/PageTitles.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

struct TreeCounts {
    int outlines = 0;
    int elements = 0;
    int content = 0;
};

void countTree(FormatObject* node, TreeCounts& counts, std::set<FormatObject*>& seen) {
    if (!node || !seen.insert(node).second) return;
    if (dynamic_cast<JcidOutlineNode*>(node)) ++counts.outlines;
    if (dynamic_cast<JcidOutlineElementNode*>(node)) ++counts.elements;
    if (dynamic_cast<JcidRichTextOENode*>(node) || dynamic_cast<JcidImageNode*>(node) ||
        dynamic_cast<JcidTableNode*>(node) || dynamic_cast<JcidInkNode*>(node) ||
        dynamic_cast<JcidEmbeddedFileNode*>(node))
        ++counts.content;
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) countTree(child, counts, seen);
}

// What reading a section gave, for the checks across the corpus.
struct SectionRead {
    size_t pages = 0;
    bool encrypted = false;
    TreeCounts counts;
};

void readPage(Facade& facade_, const aPage& page, SectionRead& read) {
    Facade* facade = &facade_;

    auto space = facade->GetPageData(page.id);
    ASSERT_NE(space, nullptr);
    ASSERT_NE(space->PageManifestNode(), nullptr);
    JcidPageNode* pageNode = space->PageManifestNode()->GetPageNode();
    ASSERT_NE(pageNode, nullptr);
    std::set<FormatObject*> seen;
    countTree(pageNode, read.counts, seen);

    // The current revision of the default context, and nothing older.
    auto list = facade->GetRevisionManifestList(page.id);
    auto current = MSONESTORE::DefaultBranch().FindRoot(*list);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(facade->GetPageLatestRevisionID(page.id), current->GetRid());
    auto factory = facade->GetFormatObjectFactory(page.id, list);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->RevisionId(), current->GetRid());

    auto meta = facade->GetPageMetaOnly(page.id);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetCachedTitleString(), page.title);
    EXPECT_EQ(static_cast<int>(meta->GetPageLevel()), page.level);
    bool fromContent = false;
    const String actual = page_title_get_actual(*factory, fromContent);
    {
        std::vector<FormatObject*> built;
        factory->ExtractFormatObjects(built);
        for (FormatObject* object : built) delete object;
    }
    // Every native fixture's pages show the title their metadata caches, but
    // one: its page has an empty title area and an empty cached title, and
    // its topmost content is an attached file whose name becomes the title.
    if (meta->GetCachedTitleString().empty() && fromContent) {
        EXPECT_EQ(actual, String(L"testing.docx"));
    } else {
        EXPECT_EQ(actual, meta->GetCachedTitleString());
    }

    unsigned color = 0;
    auto search = facade->GetPageObjectsForSearch(page.id, &color);
    EXPECT_EQ(color, pageNode->GetBGColor());
}

SectionRead readSection(const fs::path& path) {
    SectionRead read;
    auto facade = Facade::Create(String(path.wstring()));
    std::shared_ptr<MSONESTORE::EncryptionData> encryption;
    auto section = facade->GetSectionData(&encryption);
    if (encryption) {
        EXPECT_EQ(section, nullptr) << "a protected section reads only with its keys";
        read.encrypted = true;
        return read;
    }
    EXPECT_NE(section, nullptr);
    if (!section) return read;
    EXPECT_NE(section->SectionNode(), nullptr);
    if (section->SectionMetaData()) {
        EXPECT_EQ(section->SectionMetaData()->fileIdentity, facade->GetFileId());
    }

    auto stream = facade->fileStream(MSONESTORE::FileReadModeAll);
    const auto index = pages(*stream);
    read.pages = index.size();
    std::set<UUIDex> unique;
    for (const auto& page : index) {
        SCOPED_TRACE(page.id.toString().utf8());
        EXPECT_TRUE(unique.insert(page.id).second) << "one entry per page";
        readPage(*facade, page, read);
    }
    return read;
}

class FacadeFixtureRead : public ::testing::TestWithParam<fs::path> {};

TEST_P(FacadeFixtureRead, ReadsWholeFileAndLeavesItUnchanged) {
    const fs::path path = GetParam();
    const auto before = TestSupport::readFile(path);
    {
        Facade facade(String(path.wstring()), nullptr);
        MSONESTORE::OneFileType type = MSONESTORE::OneFileTypeUnknown;
        MSONESTORE::FileVersion version = MSONESTORE::FileVersionUnknown;
        facade.GetSectionInfo(&type, &version);
        const auto header = TestSupport::openStore(path, false, MSONESTORE::FileReadModeHeader)->header();
        EXPECT_EQ(type, header->fileType(String()));
        EXPECT_EQ(version, header->fileVersion());
        EXPECT_EQ(type, path.extension() == ".onetoc2" ? MSONESTORE::OneFileTypeToc
                                                       : MSONESTORE::OneFileTypeSection);

        if (type == MSONESTORE::OneFileTypeToc) {
            auto store = TestSupport::openStore(path);
            const bool hasList = MSONESTORE::read_rml_try(*store, MSONESTORE::root_osid(*store)) != nullptr;
            store.reset();
            if (!hasList) {
                // One table of contents names its root object space but holds
                // no revision list for it: the store's own error comes through.
                EXPECT_THROW(facade.GetTocData(), std::exception);
            } else {
                auto toc = facade.GetTocData();
                ASSERT_NE(toc, nullptr);
                ASSERT_NE(toc->PropertyContainerForTOC(), nullptr);
                EXPECT_EQ(toc->PropertyContainerForTOC()->GetFileIdentityGuid(), facade.GetFileId());
            }
        } else {
            const SectionRead read = readSection(path);
            RecordProperty("pages", static_cast<int>(read.pages));
            // Every readable section of the corpus has pages, and content on them.
            if (!read.encrypted) {
                EXPECT_GT(read.pages, 0u);
                EXPECT_GT(read.counts.content, 0);
            }
            if (read.counts.elements) {
                EXPECT_GT(read.counts.outlines, 0);
            }
        }
    }
    EXPECT_EQ(TestSupport::readFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(Native, FacadeFixtureRead, ::testing::ValuesIn(TestSupport::nativeStores()),
                         TestSupport::FixtureTestName());

}  // namespace
