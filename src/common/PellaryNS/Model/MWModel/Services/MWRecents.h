#pragma once
// The recently changed pages the application lists, the defaults a new page
// is given, and the pages the search index must read again. They belong to
// features above the notebook model; these are their smallest forms: they
// remember what the model told them, in memory, so the application (and
// tests) can read it back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"

class RecentsManager {
public:
    enum class Kind { Read, Saved, Removed };
    struct Entry {
        Kind kind;
        // The page's path in its section (section file and page identifier).
        std::string pagePath;
    };

    static RecentsManager& shared();

    // A page read from its file with a known modification time.
    void insertToRecentUpdatedForPage(const std::shared_ptr<MWPage>& page);
    // A page whose changes were just gathered for saving.
    void appendToRecentUpdatedForPage(const std::shared_ptr<MWPage>& page);
    // A page deleted from its section.
    void removeFromRecentsForPage(const std::shared_ptr<MWPage>& page);

    // What the model reported, oldest first.
    std::vector<Entry> entries() const;
    void clear();

private:
    void record(Kind kind, const std::shared_ptr<MWPage>& page);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

class RecentPagesSearchProvider {
public:
    static RecentPagesSearchProvider& shared();
    // Asks the recent-pages list to refresh (here: counted).
    void sendRefreshNotification();
    uint64_t refreshCount() const { return refreshes_; }

private:
    std::atomic<uint64_t> refreshes_{0};
};

class DefaultPagePropertiesManager {
public:
    static DefaultPagePropertiesManager& shared();

    // The stored defaults; none of each by default, so a new page keeps
    // what it was created with.
    struct Defaults {
        std::optional<PagePaperStyle> paperStyle;
        std::optional<PageTitleStyle> titleStyle;
        std::optional<uint32_t> color;
    };
    void setDefaults(const Defaults& defaults);
    Defaults defaults() const;

    // Gives a new page the stored defaults and writes them when there are
    // any.
    void applyDefaultPageProperties(const std::shared_ptr<MWPage>& page);
    // The paths of the pages given defaults, oldest first.
    std::vector<std::string> appliedPages() const;
    void clear();

private:
    mutable std::mutex lock_;
    Defaults defaults_;
    std::vector<std::string> applied_;
};

class SearchIndexingService {
public:
    static SearchIndexingService& shared();
    // The page is to be indexed again later.
    void invalidatePage(const std::shared_ptr<MWPage>& page);
    // The paths of the pages waiting, oldest first.
    std::vector<std::string> invalidatedPages() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<std::string> pages_;
};
