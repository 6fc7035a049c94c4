// A notebook's read-only state and its notifications, and the progress
// runner the long operations use.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "platform/MainQueue.h"

namespace fs = std::filesystem;
using namespace ModelTest;

TEST(NotebookState, ReadonlyChangesAreAnnouncedOncePerChange) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Book");
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath((dir / "Book").string());
    int posted = 0;
    const int token = MWNotificationCenter::defaultCenter().addObserver(
        "NotebookReadonlyChanged",
        [&](const std::string&, const MWNotificationCenter::UserInfo&) { ++posted; });

    notebook->setIsReadonly(true);
    notebook->setIsReadonly(true);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(notebook->readonlyReason(), "\"Book\" notebook is read-only");
    // A second reason while already read-only changes nothing visible.
    notebook->setIsSyncQueued(true);
    EXPECT_EQ(posted, 1);
    notebook->setIsReadonly(false);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(notebook->readonlyReason(), "\"Book\" notebook is waiting for sync");
    notebook->setIsSyncQueued(false);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(notebook->readonlyReason(), "");
    MWNotificationCenter::defaultCenter().removeObserver(token);
}

TEST(NotebookState, LegacySectionMakesTheNotebookReadOnlyOnOpen) {
    TestSupport::TempDir dir;
    const fs::path book =
        copyFolder(TestSupport::fixture("onenote/aspose-note-net/Loading-and-Saving"), dir.path());
    int posted = 0;
    const int token = MWNotificationCenter::defaultCenter().addObserver(
        "NotebookReadonlyChanged",
        [&](const std::string&, const MWNotificationCenter::UserInfo&) { ++posted; });
    auto notebook = MWStore::create()->openNotebookAtPath(book.string());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(notebook->readonlyReason(), "\"Loading-and-Saving\" notebook is read-only (legacy format)");
    auto tap = LogTap::attach();
    notebook->write();
    EXPECT_EQ(
        tap->count(
            "MWSectionGroup.write skipped: \"Loading-and-Saving\" notebook is read-only (legacy format)"),
        1u);
    tap->detach();
    MWNotificationCenter::defaultCenter().removeObserver(token);
}

TEST(NotebookState, GuidChangeIsPostedOnTheMainThread) {
    ScopedMainQueue main;
    auto& queue = main.queue;
    std::string oldGuid;
    const int token = MWNotificationCenter::defaultCenter().addObserver(
        "NotebookGuidChanged", [&](const std::string&, const MWNotificationCenter::UserInfo& info) {
            oldGuid = info.at("oldGuid");
        });
    auto notebook = MWNotebook::newWithParentAndFileManager(nullptr, nullptr);
    const KRUUID first;
    notebook->setFileIdentityGuid(first);  // from empty: nothing to tell
    notebook->setFileIdentityGuid(KRUUID());
    EXPECT_TRUE(oldGuid.empty());
    queue->drain();
    EXPECT_EQ(oldGuid, first.osgstring());
    MWNotificationCenter::defaultCenter().removeObserver(token);
}

TEST(Progress, WorkAlwaysRunsAndFailuresReachTheCaller) {
    bool ran = false;
    MWProgress::showDelayedProgressExecuting([&] { ran = true; }, "Moving", nullptr);
    EXPECT_TRUE(ran);
    std::string failure;
    MWProgress::showDelayedProgressExecuting([] { throw std::runtime_error("Unable to move section."); },
                                             "Moving",
                                             [&](const std::exception_ptr& e) {
                                                 try {
                                                     std::rethrow_exception(e);
                                                 } catch (const std::exception& x) {
                                                     failure = x.what();
                                                 }
                                             });
    EXPECT_EQ(failure, "Unable to move section.");
}
