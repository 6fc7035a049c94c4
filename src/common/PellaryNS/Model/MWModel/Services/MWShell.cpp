#include "common/PellaryNS/Model/MWModel/Services/MWShell.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;

namespace {
// Folders nest far less deeply than this; a link cycle must not recurse
// for ever.
constexpr int kMaxDepth = 64;
}  // namespace

MWShell& MWShell::shared() {
    static MWShell* shell = new MWShell();
    return *shell;
}

std::set<std::string> MWShell::fileRemoves() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fileRemoves_;
}

void MWShell::addFileRemove(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    addFileRemoved_(path, 0);
    writeList();
}

void MWShell::addFileRemoved_(const std::string& path, int depth) {
    fileRemoves_.insert(path);
    std::error_code error;
    if (depth >= kMaxDepth || fs::is_symlink(path, error) || !fs::is_directory(path, error)) return;
    for (const auto& entry : fs::directory_iterator(path, error))
        addFileRemoved_(entry.path().string(), depth + 1);
}

void MWShell::writeList() const {
    const std::string file = MWPathConst::toRemovesTranz();
    const std::string temporary = file + ".new";
    std::error_code error;
    fs::create_directories(fs::path(file).parent_path(), error);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << nlohmann::json(fileRemoves_).dump();
        if (!out) {
            MWModelLog(1, "MWShell.addFileRemove: unable to write " + temporary);
            return;
        }
    }
    fs::rename(temporary, file, error);
    if (error) MWModelLog(1, "MWShell.addFileRemove: unable to write " + file + ": " + error.message());
}
