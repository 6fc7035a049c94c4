#include "common/PellaryNS/Model/MWModel/MWHierarchyClipboard/MWHierarchyClipboard.h"

MWHierarchyClipboard& MWHierarchyClipboard::defaultClipboard() {
    // Created on first use (thread-safe); lives as long as the process.
    static MWHierarchyClipboard* shared = new MWHierarchyClipboard();
    return *shared;
}

MWHierarchyClipboard::MWHierarchyClipboard() = default;

void MWHierarchyClipboard::setSection(std::shared_ptr<SectionModelBase> section) {
    section_ = std::move(section);
    sectionGroup_.reset();
    pages_.clear();
}

void MWHierarchyClipboard::setSectionGroup(std::shared_ptr<SectionGroupModelBase> group) {
    sectionGroup_ = std::move(group);
    section_.reset();
    pages_.clear();
}

void MWHierarchyClipboard::setPages(std::vector<std::shared_ptr<PageModelBase>> pages) {
    pages_ = std::move(pages);
    section_.reset();
    sectionGroup_.reset();
}

std::shared_ptr<PageModelBase> MWHierarchyClipboard::page() const {
    return pages_.empty() ? nullptr : pages_.front();
}

void MWHierarchyClipboard::setPage(std::shared_ptr<PageModelBase> page) {
    std::vector<std::shared_ptr<PageModelBase>> one;
    if (page) one.push_back(std::move(page));
    setPages(std::move(one));
}

bool MWHierarchyClipboard::hasPages() const {
    for (const auto& page : pages_) {
        if (!page) continue;
        if (auto section = page->parentSection(); section && section->isLocked()) return false;
    }
    return !pages_.empty();
}

void MWHierarchyClipboard::clear() {
    pages_.clear();
    section_.reset();
    sectionGroup_.reset();
}
