#pragma once
// MWFormatFileManager: a file manager that converts between the two notebook
// folder formats while it copies or moves. An item is copied into a stage
// folder of its own, converted there to the target's format, and moved from
// there to its destination; the stage goes in every case. Between two
// locations of the same manager it is a plain copy or move.
//
// The format of each side is given with its manager (the notebook folder
// managers that know their own format are not part of this yet).

#include <memory>
#include <string>
#include <system_error>

#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/KRFileManager.h"

class MWFormatFileManager : public KRFileManager {
public:
    // Only for convertNotebookAtPath.
    MWFormatFileManager() = default;
    MWFormatFileManager(std::shared_ptr<KRFileManager> srcFM, MWFormatPtr srcFormat,
                        std::shared_ptr<KRFileManager> trgFM, MWFormatPtr trgFormat);
    static std::shared_ptr<MWFormatFileManager> newWithSource_AndTarget(std::shared_ptr<KRFileManager> srcFM,
                                                                        MWFormatPtr srcFormat,
                                                                        std::shared_ptr<KRFileManager> trgFM,
                                                                        MWFormatPtr trgFormat);

    const std::shared_ptr<KRFileManager>& srcFM() const { return srcFM_; }
    const std::shared_ptr<KRFileManager>& trgFM() const { return trgFM_; }

    // Converts every notebook file below the folder, in place, to `format`
    // (OneNote's or the product container's; any other is refused). All or
    // nothing: on failure the folder is as it was. Each file's conversion is
    // a step of onAction when one is set, which may throw to stop.
    void convertNotebookAtPath_ToFormat(const std::string& path, const MWFormatPtr& format);

    // `to` already carries the target format's file name. True when the item
    // reached its destination; failures are stored in `error` and thrown.
    bool copyItemAtPath_toPath(const std::string& from, const std::string& to, std::error_code& error);
    // As the copy; the source goes only after the item reached its
    // destination.
    bool moveItemAtPath_toPath(const std::string& from, const std::string& to, std::error_code& error);

private:
    bool doOp(const std::string& from, const std::string& to, const std::string& operation,
              std::error_code& error, const std::function<bool()>& plain);

    std::shared_ptr<KRFileManager> srcFM_;
    MWFormatPtr srcFormat_;
    std::shared_ptr<KRFileManager> trgFM_;
    MWFormatPtr trgFormat_;
};
