#include <gtest/gtest.h>

#include <set>

#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"

namespace {

std::set<std::string> sidsOf(const std::vector<MWStoragePtr>& storages) {
    std::set<std::string> sids;
    for (const auto& storage : storages) sids.insert(storage->sid());
    return sids;
}

// The formats name their storages by identifier; these must be the ones the
// registry's descriptors carry.
TEST(MWStorage, FormatsNameTheRegisteredStorages) {
    EXPECT_EQ(MWOneNote::Format()->supportedStorages(),
              sidsOf({MWAppleCloud::Storage(), MWWebDAV::Storage(), MWSkyDrive::Storage(),
                      MWSharePoint::Storage(), MWOffice365::Storage(), MWOnlineSP::Storage()}));
    EXPECT_EQ(MWPellary::Format()->supportedStorages(),
              sidsOf({MWAppleCloud::Storage(), MWWebDAV::Storage()}));
    EXPECT_EQ(sidsOf({MWAppleCloud::Storage(), MWDropBox::Storage(), MWBox::Storage(), MWSkyDrive::Storage(),
                      MWSharePoint::Storage(), MWOffice365::Storage(), MWOnlineSP::Storage(),
                      MWWebDAV::Storage(), MWFileSystem::Storage()})
                  .size(),
              9u);
}

// Records the notebooks it is asked to open.
class Opener : public MWStorageDelegate {
public:
    void onStorageShowVCs(const std::shared_ptr<MWStorage>&,
                          const std::vector<std::shared_ptr<MWViewController>>&) override {}
    void onStorageOpenNotebookAtPath(const std::shared_ptr<MWStorage>&, const std::string& path) override {
        opened.push_back(path);
    }
    std::vector<std::string> opened;
};

struct Outcome {
    bool success = false;
    std::optional<KRError> error;
    std::vector<std::string> checked;
    std::vector<std::string> opened;
};

// Opens `url` on a fresh descriptor of the given kind whose check finds a
// notebook exactly when `exists`.
template <class Kind>
Outcome openOn(const std::string& url, bool exists, bool withDelegate = true) {
    auto storage = std::make_shared<Kind>(MWStorage::Kind::SharePoint, "SP", "Test", "logo");
    auto opener = std::make_shared<Opener>();
    if (withDelegate) storage->setDelegate(opener);
    Outcome outcome;
    storage->setNotebookCheck([&outcome, exists](const std::shared_ptr<MWStorage>&,
                                                 const std::string& checked,
                                                 const MWStorage::OpenCompletion& completion) {
        outcome.checked.push_back(checked);
        if (exists)
            completion(true, std::nullopt);
        else
            completion(false, KRError::newWithString("not there"));
    });
    storage->openURL(url, [&outcome](bool success, const std::optional<KRError>& error) {
        outcome.success = success;
        outcome.error = error;
    });
    outcome.opened = opener->opened;
    return outcome;
}

TEST(MWStorage, OpenURLChecksThenOpensThePath) {
    auto found = openOn<MWStorage>("https://h/sites/My%20Notebook?x=1", true);
    EXPECT_TRUE(found.success);
    EXPECT_FALSE(found.error);
    EXPECT_EQ(found.checked, (std::vector<std::string>{"https://h/sites/My%20Notebook?x=1"}));
    EXPECT_EQ(found.opened, (std::vector<std::string>{"/sites/My Notebook"}));

    // The check's own answer reaches the caller; nothing is opened.
    auto missing = openOn<MWStorage>("https://h/x", false);
    EXPECT_FALSE(missing.success);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->localizedDescription(), "not there");
    EXPECT_TRUE(missing.opened.empty());

    // A broken escape or nobody to open it is a failure, not a success.
    EXPECT_FALSE(openOn<MWStorage>("https://h/a%zz", true).success);
    EXPECT_FALSE(openOn<MWStorage>("https://h/x", true, false).success);

    // Without a client there is no check to run.
    bool answered = false, success = true;
    MWFileSystem::Storage()->openURL("file:///x", [&](bool ok, const std::optional<KRError>& error) {
        answered = true;
        success = ok;
        EXPECT_TRUE(error);
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(success);
}

TEST(MWStorage, OneNoteLinksOpenTheStrippedAddress) {
    auto link = openOn<MWOneNoteStorage>("onenote:https://h/sites/Notes", true);
    EXPECT_TRUE(link.success);
    EXPECT_EQ(link.checked, (std::vector<std::string>{"https://h/sites/Notes"}));
    EXPECT_EQ(link.opened, (std::vector<std::string>{"/sites/Notes"}));
    auto failed = openOn<MWOneNoteStorage>("onenote:https://h/x", false);
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.checked, (std::vector<std::string>{"https://h/x"}));

    for (const auto& storage :
         {MWSkyDrive::Storage(), MWSharePoint::Storage(), MWOffice365::Storage(), MWOnlineSP::Storage()}) {
        EXPECT_TRUE(storage->canOpenURL("onenote:https://h/x")) << storage->name();
        EXPECT_FALSE(storage->canOpenURL("https://h/x")) << storage->name();
    }
    EXPECT_FALSE(MWWebDAV::Storage()->canOpenURL("onenote:https://h/x"));
}

}  // namespace
