// Links to sections, pages and objects on pages, made for a copy of a real
// section in a local notebook folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageModel.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionModel.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelURL.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

struct LinkedBook {
    TestSupport::TempDir dir;
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<MWSection> section;

    LinkedBook() {
        const fs::path book = dir / "Work";
        fs::create_directories(book);
        fs::copy_file(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one"), book / "Plans.one");
        store = MWStore::create();
        notebook = store->openNotebookAtPath(book.string());
        section = notebook->sections().at(0);
        section->readCPP();
    }
};

}  // namespace

TEST(ModelLinks, SectionPageAndObjectLinksOfARealSection) {
    LinkedBook book;
    auto page = book.section->pages().at(0);
    ASSERT_EQ(page->name(), "My Page One");

    EXPECT_EQ(book.section->link(),
              "onenote:Plans.one#section-id={5581B87F-2586-4FBB-8135-C84D9A5EF9A9}&end&base-path=Work");
    EXPECT_EQ(page->link(),
              "onenote:Plans.one#My Page One&section-id={5581B87F-2586-4FBB-8135-C84D9A5EF9A9}"
              "&page-id={6AB541B4-3F9C-42A2-87FD-3C6ABF19ABAF}&end&base-path=Work");
    EXPECT_EQ(
        page->linkToPageObject("{8A3F5C1E-0B2D-4E6F-9A1B-2C3D4E5F6A7B}, 31"),
        "onenote:Plans.one#My Page One&section-id={5581B87F-2586-4FBB-8135-C84D9A5EF9A9}"
        "&page-id={6AB541B4-3F9C-42A2-87FD-3C6ABF19ABAF}&object-id={8A3F5C1E-0B2D-4E6F-9A1B-2C3D4E5F6A7B}"
        "&1f&end&base-path=Work");
    auto notebookLink = MWModelURL::createURLWithSectionGroup(*book.notebook);
    ASSERT_TRUE(notebookLink);
    EXPECT_EQ(notebookLink->stringRepresentation(), "onenote:#base-path=Work");
    EXPECT_EQ(book.notebook->link(), "onenote:#base-path=Work");

    // The protocol objects hand out the same texts; a page without a name
    // has no name part.
    EXPECT_EQ(MWSectionModel::of(book.section)->link(), book.section->link());
    page->setName("");
    EXPECT_EQ(
        MWPageModel::of(page)->linkToPageObject("{8A3F5C1E-0B2D-4E6F-9A1B-2C3D4E5F6A7B}, 0"),
        "onenote:Plans.one#section-id={5581B87F-2586-4FBB-8135-C84D9A5EF9A9}"
        "&page-id={6AB541B4-3F9C-42A2-87FD-3C6ABF19ABAF}&object-id={8A3F5C1E-0B2D-4E6F-9A1B-2C3D4E5F6A7B}"
        "&0&end&base-path=Work");
}

TEST(ModelLinks, NoLinkForWhatCannotBeFollowed) {
    LinkedBook book;
    auto page = book.section->pages().at(0);

    // A page that belongs to no section.
    auto stray = MWPage::initWithParent(nullptr, page->pageID());
    stray->setHyperlinkEntityGuidStr(page->hyperlinkEntityGuidStr());
    EXPECT_EQ(stray->link(), "");
    EXPECT_EQ(stray->linkToPageObject("{8A3F5C1E-0B2D-4E6F-9A1B-2C3D4E5F6A7B}, 1"), "");
    EXPECT_EQ(MWModelURL::createURLWithPage(*stray), nullptr);

    // An object identifier that is not one.
    EXPECT_EQ(page->linkToPageObject("not an object"), "");
    EXPECT_EQ(page->linkToPageObject(""), "");

    // A page without its own link identifier.
    auto fresh = MWPage::initWithParent(book.section, page->pageID());
    EXPECT_EQ(fresh->link(), "");
}
