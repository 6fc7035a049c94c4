#pragma once
// The process-wide clipboard of the notebook tree and the page list: cut or
// copy puts the model objects themselves here (one section, one section
// group, or a list of pages), with whether they were cut or copied; paste
// then moves or copies them. It holds the objects through the model
// protocols, so it serves both notebook models.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/PellaryNS/Model/MWModel/Services/ModelProtocols.h"

class MWHierarchyClipboard {
public:
    enum Operation : int32_t {
        None = 0,
        Copy = 1,
        Cut = 2,
    };

    static MWHierarchyClipboard& defaultClipboard();
    MWHierarchyClipboard();

    // Each setter of the content clears the other two kinds: the clipboard
    // holds one kind at a time. None of them touches clipboardOperation.
    std::shared_ptr<SectionModelBase> section() const { return section_; }
    void setSection(std::shared_ptr<SectionModelBase> section);
    std::shared_ptr<SectionGroupModelBase> sectionGroup() const { return sectionGroup_; }
    void setSectionGroup(std::shared_ptr<SectionGroupModelBase> group);
    const std::vector<std::shared_ptr<PageModelBase>>& pages() const { return pages_; }
    void setPages(std::vector<std::shared_ptr<PageModelBase>> pages);
    // The first page, or none.
    std::shared_ptr<PageModelBase> page() const;
    // One page; none empties the page list.
    void setPage(std::shared_ptr<PageModelBase> page);

    bool hasSection() const { return section_ != nullptr; }
    bool hasSectionGroup() const { return sectionGroup_ != nullptr; }
    // Pages of a locked section cannot be pasted anywhere: with one of them
    // on the clipboard there is nothing to paste.
    bool hasPages() const;

    // Empties the content; the operation keeps its value.
    void clear();

    int32_t clipboardOperation() const { return clipboardOperation_; }
    void setClipboardOperation(int32_t operation) { clipboardOperation_ = operation; }

private:
    std::shared_ptr<SectionModelBase> section_;
    std::shared_ptr<SectionGroupModelBase> sectionGroup_;
    std::vector<std::shared_ptr<PageModelBase>> pages_;
    int32_t clipboardOperation_ = None;
};
