// Taking back an attached file edited elsewhere, on a copy of a real section
// that holds an attachment.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageNodeLookup.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageSearchIndex.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWRecents.h"
#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

struct AttachedFile {
    TestSupport::TempDir dir;
    fs::path folder = dir / "Book";
    std::shared_ptr<MWStore> store = MWStore::create();
    std::shared_ptr<MWSection> section;
    std::shared_ptr<MWPage> page;
    std::string node;
    std::string paragraph;

    AttachedFile() {
        fs::create_directories(folder);
        fs::copy_file(TestSupport::fixture("onenote/interop-testsuites/Resources/OneWithFileData.one"),
                      folder / "Files.one");
        fs::permissions(folder / "Files.one", fs::perms::owner_write, fs::perm_options::add);
        section = store->openNotebookAtPath(folder.string())->sections().at(0);
        section->readCPP();
        for (const auto& candidate : section->pages()) {
            auto space = candidate->getPageData();
            auto facade = section->facade();
            auto result = MWPageSearchIndex::readInProcess(*facade, candidate->pageID(), {}, {}, {});
            if (!result.indexModel) continue;
            for (const auto& snippet : result.indexModel->getAllSnippets()) {
                if (node.empty() && MWPageNodeLookup::_getAttachmentFileNode(space, snippet.objectId)) {
                    node = snippet.objectId;
                    page = candidate;
                }
                if (paragraph.empty() && MWPageNodeLookup::_getTextNode(space, snippet.objectId))
                    paragraph = snippet.objectId;
            }
            if (page) return;
        }
    }
    Korvanth::UUID storedFile() {
        auto space = page->getPageData();
        auto* found = MWPageNodeLookup::_getAttachmentFileNode(space, node);
        return found && found->GetEmbeddedFileContainer()
                   ? found->GetEmbeddedFileContainer()->GetEmbeddedFile()
                   : Korvanth::UUID();
    }
};

// Remembers which stored search texts the model declared stale.
class StaleTextCache : public HierarchyCache {
public:
    void invalidateIndexoraFor(const std::shared_ptr<MWModelObjectBase>& page) override {
        std::lock_guard<std::mutex> guard(lock);
        pages.push_back(page);
    }
    void invalidateIndexoraForPageObjectId(const std::shared_ptr<MWModelObjectBase>& page,
                                           const std::string& objectId) override {
        std::lock_guard<std::mutex> guard(lock);
        objects.emplace_back(page, objectId);
    }
    std::mutex lock;
    std::vector<std::shared_ptr<MWModelObjectBase>> pages;
    std::vector<std::pair<std::shared_ptr<MWModelObjectBase>, std::string>> objects;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(PageAttachments, EditedFileReplacesWhatTheNodeShows) {
    AttachedFile f;
    ASSERT_TRUE(f.page) << "no attachment in the fixture";
    const Korvanth::UUID before = f.storedFile();
    const fs::path edited = f.dir / "edited notes.txt";
    std::ofstream(edited) << "the edited content";
    NotificationsController::clear();
    auto cache = std::make_shared<StaleTextCache>();
    f.store->dataModel()->setCacheManager(cache);
    SearchIndexingService::shared().clear();

    ASSERT_TRUE(f.page->updateAttachment(edited.string(), f.node));
    // The saved page waits to be indexed again.
    EXPECT_EQ(SearchIndexingService::shared().invalidatedPages(),
              std::vector<std::string>{f.page->pagePath()});
    SearchIndexingService::shared().clear();
    // The attachment's stored text is stale, and so is the saved page's.
    ASSERT_EQ(cache->objects.size(), 1u);
    EXPECT_EQ(cache->objects[0].first, f.page);
    EXPECT_EQ(cache->objects[0].second, f.node);
    ASSERT_EQ(cache->pages.size(), 1u);
    EXPECT_EQ(cache->pages[0], f.page);
    const Korvanth::UUID after = f.storedFile();
    EXPECT_NE(after, before);
    const fs::path out = f.dir / "out.txt";
    f.page->extractAttachmentWithGuidString(KRUUID(after).osgstring(), out.string());
    EXPECT_EQ(readAll(out), "the edited content");
    EXPECT_EQ(NotificationsController::shown(),
              std::vector<std::string>{"Attachment 'edited notes.txt' was updated in page '" +
                                       f.page->displayName() + "'."});
}

TEST(PageAttachments, AParagraphIsNoAttachment) {
    AttachedFile f;
    ASSERT_TRUE(f.page);
    ASSERT_FALSE(f.paragraph.empty());
    const auto before = digestFolder(f.folder);
    const fs::path edited = f.dir / "edited notes.txt";
    std::ofstream(edited) << "x";
    MWAlerts::clear();
    auto cache = std::make_shared<StaleTextCache>();
    f.store->dataModel()->setCacheManager(cache);
    EXPECT_FALSE(f.page->updateAttachment(edited.string(), f.paragraph));
    EXPECT_TRUE(cache->objects.empty());
    EXPECT_TRUE(cache->pages.empty());
    ASSERT_EQ(MWAlerts::shown().size(), 1u);
    EXPECT_EQ(MWAlerts::shown()[0].title, "Cannot update attachment.");
    EXPECT_EQ(MWAlerts::shown()[0].message, "Attachment 'edited notes.txt' in page '" +
                                                f.page->displayName() +
                                                "' is not found. Please, re-attach the file if necessary.");
    EXPECT_EQ(digestFolder(f.folder), before);
}
