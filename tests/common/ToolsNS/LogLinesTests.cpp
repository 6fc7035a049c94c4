// What the recogniser and the attachment reader write to the log: their
// fixed lines and counts, never the user's text.

#include <gtest/gtest.h>

#include <mutex>

#include "TestSupport.h"
#include "TextPictures.h"
#include "common/ToolsNS/OneStoreAttachmentIndexer.h"
#include "common/ToolsNS/OneStoreIndexer/OneStoreImageIndexer.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

using namespace ToolsNS;

namespace {

class KeepingPipe : public PYLogPipe {
public:
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(entry->message());
        return true;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

class LogLines : public ::testing::Test {
protected:
    void SetUp() override {
        PYLogMain::Shared().setPipes({pipe});
        PYLogMain::Shared().setLevelRoot(3);
    }
    void TearDown() override {
        PYLogMain::Shared().setPipes({});
        PYLogMain::Shared().setLevelRoot(1);
    }
    std::string all() const {
        std::string out;
        for (const auto& m : pipe->seen) out += m + "\n";
        return out;
    }
    std::shared_ptr<KeepingPipe> pipe = std::make_shared<KeepingPipe>();
};

}  // namespace

TEST_F(LogLines, RecognisedTextIsCountedNotLogged) {
    auto text = MWTextRecognitionWrapper::recognizeTextInImage(TextPictures::png({"SECRET PLANS"}));
    ASSERT_TRUE(text.has_value());
    const std::string log = all();
    EXPECT_NE(log.find("Text recognition wrapper: Found 1 text results"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    EXPECT_EQ(log.find("PLANS"), std::string::npos) << log;
}

TEST_F(LogLines, AttachmentReaderNamesMissingAndUnsupportedFiles) {
    TestSupport::TempDir dir;
    const std::string missing = (dir / "gone.txt").string();
    TestSupport::writeFile(dir / "a.zip", {'P', 'K'});
    OneStoreAttachmentIndexer reader;
    EXPECT_FALSE(reader.indexFile(missing));
    EXPECT_FALSE(reader.indexFile((dir / "a.zip").string()));
    const std::string log = all();
    EXPECT_NE(log.find("File not found at path: " + missing), std::string::npos) << log;
    EXPECT_NE(log.find("Unsupported file type for indexing: "), std::string::npos) << log;
}
