// Changes made to notebook folders behind the model's back reach the tree
// through the file-operation monitor.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

void copyFile(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace

TEST(FileMonitor, DeliveredTocAnnouncesStubsThatTheirFilesFill) {
    TestSupport::TempDir dir;
    // The source notebook: two sections the model made.
    fs::create_directories(dir / "Source");
    auto store = MWStore::create();
    auto source = store->openNotebookAtPath((dir / "Source").string());
    auto one = source->createSection(0);
    source->createSection(0);
    const fs::path sourceToc = dir / "Source" / "Open Notebook.onetoc2";

    // The receiving notebook, empty so far.
    fs::create_directories(dir / "Target");
    auto target = store->openNotebookAtPath((dir / "Target").string());
    fs::remove(dir / "Target" / "Open Notebook.onetoc2");
    MWOneNoteFileMonitor monitor(store);

    // A sync delivers the table of contents with the header of one section
    // beside it.
    const fs::path delivery = dir / "incoming" / "Open Notebook.onetoc2";
    copyFile(sourceToc, delivery);
    copyFile(one->path(), fs::path(delivery.string() + "__headers") / "New Section 1.one");
    const fs::path toc = dir / "Target" / "Open Notebook.onetoc2";
    store->performAndWait([&] {
        monitor.beforeAddTocFrom(delivery.string(), toc.string());
        copyFile(delivery, toc);
        monitor.afterAddTocFrom(delivery.string(), toc.string());
    });
    EXPECT_EQ(target->_guidFromXMLFor("New Section 1.one").osgstring(), one->fileIdentityGuid().osgstring());
    EXPECT_FALSE(target->_checkXMLExistance("New Section 2.one"));
    // The copied table of contents no longer claims the source's identity.
    EXPECT_FALSE(MWReadFileHeader(toc.string()).guidFile.sameGuid(source->fileIdentityGuid()));

    // Only the section the list names became a stub, once.
    ASSERT_EQ(target->stubSections().size(), 1u);
    EXPECT_EQ(target->stubSections()[0]->fileName(), "New Section 1.one");
    EXPECT_FALSE(target->stubSections()[0]->hasFile());
    store->performAndWait([&] { target->fillStubSections(); });
    EXPECT_EQ(target->stubSections().size(), 1u);

    // The file arrives: the stub becomes the section and joins the group.
    const fs::path arrived = dir / "Target" / "New Section 1.one";
    copyFile(one->path(), arrived);
    store->performAndWait([&] { monitor.afterAddSectionFrom(one->path(), arrived.string()); });
    EXPECT_TRUE(target->stubSections().empty());
    ASSERT_EQ(target->sections().size(), 1u);
    EXPECT_TRUE(target->sections()[0]->hasFile());
    EXPECT_TRUE(MWReadFileHeader(arrived.string()).guidAncestor.sameGuid(target->fileIdentityGuid()));

    // Removed behind the model's back: the section and its entry go.
    fs::remove(arrived);
    store->performAndWait([&] { monitor.afterRemoveSectionFrom(arrived.string()); });
    EXPECT_TRUE(target->sections().empty());
}
