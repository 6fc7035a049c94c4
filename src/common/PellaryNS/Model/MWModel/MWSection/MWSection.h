#pragma once
// A section file of a notebook folder, as far as the notebook tree needs it:
// its identity and ancestor GUIDs from the file's header, whether the file
// is there, its format generation and its revision. Pages are read by the
// section's own reader, not here.

#include <cstdint>
#include <memory>
#include <string>

#include "common/PellaryNS/Model/MWModel/MWTocItem.h"

class MWSectionGroup;

class MWSection : public MWTocItem {
public:
    explicit MWSection(const std::shared_ptr<MWModelObjectBase>& parent) : MWTocItem(parent) {}
    static std::shared_ptr<MWSection> newWithParentAndPath(const std::shared_ptr<MWModelObjectBase>& parent,
                                                           const std::string& path);

    std::string fileName() const override;
    std::string shortID() const override { return fileName(); }
    std::string facadePath() override { return path(); }
    std::shared_ptr<MWSectionGroup> sectionGroup() const;

    bool hasFile() const { return hasFile_; }
    void setHasFile(bool value) { hasFile_ = value; }
    bool isPendingDelete() const override { return pendingDelete_; }
    void setIsPendingDelete(bool value) { pendingDelete_ = value; }
    bool is2007() const { return is2007_; }
    // The file is in the packaging that online services produce: the model
    // keeps it in the tree but cannot read or write it.
    bool isPackaged() const { return packaged_; }
    uint64_t fileRevision() const { return revision_; }

    // Reads what the tree needs from the file's header and its modification
    // date; throws when the file cannot be read.
    void readCPP();
    void read(const std::string& path) { setPath(path); }
    // The file changed on disk since the last read.
    bool fileChangedSinceRead();

private:
    bool hasFile_ = true;
    bool pendingDelete_ = false;
    bool is2007_ = false;
    bool packaged_ = false;
    uint64_t revision_ = 0;
};
