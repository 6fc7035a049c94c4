#include "common/PellaryNS/Model/MWModel/Services/MWRecents.h"

RecentsManager& RecentsManager::shared() {
    static RecentsManager manager;
    return manager;
}

void RecentsManager::record(Kind kind, const std::shared_ptr<MWPage>& page) {
    if (!page) return;
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back({kind, page->pagePath()});
}

void RecentsManager::insertToRecentUpdatedForPage(const std::shared_ptr<MWPage>& page) {
    record(Kind::Read, page);
}

void RecentsManager::appendToRecentUpdatedForPage(const std::shared_ptr<MWPage>& page) {
    record(Kind::Saved, page);
}

void RecentsManager::removeFromRecentsForPage(const std::shared_ptr<MWPage>& page) {
    record(Kind::Removed, page);
}

std::vector<RecentsManager::Entry> RecentsManager::entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

void RecentsManager::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

RecentPagesSearchProvider& RecentPagesSearchProvider::shared() {
    static RecentPagesSearchProvider provider;
    return provider;
}

void RecentPagesSearchProvider::sendRefreshNotification() {
    ++refreshes_;
}

DefaultPagePropertiesManager& DefaultPagePropertiesManager::shared() {
    static DefaultPagePropertiesManager manager;
    return manager;
}

void DefaultPagePropertiesManager::setDefaults(const Defaults& defaults) {
    std::lock_guard<std::mutex> guard(lock_);
    defaults_ = defaults;
}

DefaultPagePropertiesManager::Defaults DefaultPagePropertiesManager::defaults() const {
    std::lock_guard<std::mutex> guard(lock_);
    return defaults_;
}

void DefaultPagePropertiesManager::applyDefaultPageProperties(const std::shared_ptr<MWPage>& page) {
    if (!page) return;
    const Defaults stored = defaults();
    {
        std::lock_guard<std::mutex> guard(lock_);
        applied_.push_back(page->pagePath());
    }
    if (stored.paperStyle) page->setPaperStyle(*stored.paperStyle);
    if (stored.color) page->pageKRColor = *stored.color;
    if (stored.paperStyle || stored.color) page->savePageProperties();
    if (stored.titleStyle) page->setTitleStyle(*stored.titleStyle);
}

std::vector<std::string> DefaultPagePropertiesManager::appliedPages() const {
    std::lock_guard<std::mutex> guard(lock_);
    return applied_;
}

void DefaultPagePropertiesManager::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    applied_.clear();
    defaults_ = {};
}

SearchIndexingService& SearchIndexingService::shared() {
    static SearchIndexingService service;
    return service;
}

void SearchIndexingService::invalidatePage(const std::shared_ptr<MWPage>& page) {
    if (!page) return;
    std::lock_guard<std::mutex> guard(lock_);
    pages_.push_back(page->pagePath());
}

std::vector<std::string> SearchIndexingService::invalidatedPages() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pages_;
}

void SearchIndexingService::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    pages_.clear();
}
