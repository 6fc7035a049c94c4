#pragma once
// Small file steps shared by the section and section-group operations:
// path pieces, the undo runner and the stage clean-up.

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace MWGroupFileSteps {

inline std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

inline std::string join(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

inline std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

inline std::string describe(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unknown error";
}

// A step of putting things back: it must not stop the steps after it.
template <typename F>
inline void undoStep(const char* what, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Unable to undo ") + what + ": " + e.what());
    } catch (...) {
        MWModelLog(1, std::string("Unable to undo ") + what);
    }
}

// Another item already has the destination name (a rename that changes only
// the letter case of the same file is not a clash).
inline bool occupiedByOther(const std::string& from, const std::string& to) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(to, error))) return false;
    return !std::filesystem::equivalent(from, to, error);
}

// Removes one operation's folder in the stage, and the stage folder itself
// once nothing else is in it.
inline void removeStage(const std::string& dir) {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::remove(std::filesystem::path(dir).parent_path(), error);
}

inline void finish(const MWSectionGroup::Done& completion, bool ok) {
    if (completion) completion(ok);
}

}  // namespace MWGroupFileSteps
