#pragma once
// Helpers of the section and section-group operation tests: waiting for an
// operation queued on the store thread, a private Trash, writes of tables of
// contents that fail on purpose, and the alerts shown meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/addin/format/MWFormat.h"

namespace OpsTest {

namespace fs = std::filesystem;

// Starts an operation with a completion and waits for it (on the store
// thread); nullopt when it never completed.
inline std::optional<bool> await(const std::function<void(std::function<void(bool)>)>& start) {
    auto promise = std::make_shared<std::promise<bool>>();
    auto future = promise->get_future();
    start([promise](bool ok) { promise->set_value(ok); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
    return future.get();
}

// Points the freedesktop Trash at a folder of its own while it lives.
class PrivateTrash {
public:
    explicit PrivateTrash(const fs::path& dataHome) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    ~PrivateTrash() {
        if (saved_)
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    PrivateTrash(const PrivateTrash&) = delete;
    PrivateTrash& operator=(const PrivateTrash&) = delete;

private:
    std::optional<std::string> saved_;
};

// While it lives, every revision written to a table of contents below
// `folder` fails before a byte is written.
class FailingTocWrites {
public:
    explicit FailingTocWrites(const fs::path& folder) : traits_(MWOneNote::Format()->traits()) {
        before_ = traits_->onBeforWriteRevision();
        const std::string prefix = folder.string() + "/";
        traits_->setOnBeforWriteRevision([prefix](const std::string& path, const auto&) {
            if (path.compare(0, prefix.size(), prefix) == 0 && path.ends_with(".onetoc2"))
                throw std::runtime_error("table of contents write refused by the test");
        });
    }
    ~FailingTocWrites() { traits_->setOnBeforWriteRevision(before_); }
    FailingTocWrites(const FailingTocWrites&) = delete;
    FailingTocWrites& operator=(const FailingTocWrites&) = delete;

private:
    std::shared_ptr<MWOneNoteTraits> traits_;
    MWOneNoteTraits::RevisionCallback before_;
};

// The file names a table of contents lists, in its order.
std::vector<std::string> tocEntries(const fs::path& toc);

inline std::vector<std::string> names(const std::vector<std::shared_ptr<MWSection>>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(s->name());
    return out;
}

// Files below the folder, the stage folder of the model left out.
std::map<std::string, std::string> digestWithoutStage(const fs::path& folder);

// A notebook folder with empty sections of the given names, made by the
// model, in that order.
std::shared_ptr<MWNotebook> makeBook(const std::shared_ptr<MWStore>& store, const fs::path& folder,
                                     const std::vector<std::string>& sections);

}  // namespace OpsTest
