#include "common/addin/format/MWArchive.h"

#include <minizip/unzip.h>
#include <mspack.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shared/UtilsNS/KRException.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

[[noreturn]] void fail(const char* name, const std::string& reason) {
    throw KRException(name, "format", reason, std::nullopt);
}

// The entry's name as a path below the target, or a throw. Either separator
// is accepted; absolute names, drive letters, ".." and empty names are
// refused, "." and doubled separators dropped.
fs::path confinedPath(const char* kind, std::string name, size_t maxBytes) {
    if (name.size() > maxBytes) fail(kind, "Entry name too long in package.");
    if (name.find('\0') != std::string::npos) fail(kind, "Entry name with a NUL character in package.");
    for (auto& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
        fail(kind, "Entry '" + name + "' is not a relative path.");
    fs::path result;
    size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const auto part = name.substr(start, end - start);
        if (part == "..") fail(kind, "Entry '" + name + "' leaves the target folder.");
        if (!part.empty() && part != ".") result /= part;
        start = end + 1;
    }
    if (result.empty()) fail(kind, "Entry '" + name + "' names no file.");
    return result;
}

// Unpacked entries go to a fresh folder beside the target (the same file
// system, so that moving them in is a rename); the folder is removed unless
// the extraction commits.
class Staging {
public:
    Staging(const char* kind, const fs::path& target) : kind_(kind), target_(fs::absolute(target)) {
        std::error_code error;
        fs::create_directories(target_.parent_path(), error);
        auto pattern =
            (target_.parent_path() / ("." + target_.filename().string() + ".unpack-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            fail(kind_, "Unable to create a folder beside '" + target_.string() + "'.");
        root_ = buffer.data();
    }
    ~Staging() {
        std::error_code error;
        if (!root_.empty()) fs::remove_all(root_, error);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // The path an entry is written to; its folders are made.
    fs::path prepare(const fs::path& relative, bool isDir) {
        const auto path = root_ / relative;
        std::error_code error;
        fs::create_directories(isDir ? path : path.parent_path(), error);
        if (error) fail(kind_, "Unable to create the folder of '" + relative.generic_string() + "'.");
        if (!isDir && fs::is_directory(fs::symlink_status(path))) fs::remove_all(path, error);
        return path;
    }

    // Moves everything in: a new target is the staging folder renamed; an
    // existing one has each entry replaced, sub-folders joined.
    void commit() {
        std::error_code error;
        const auto status = fs::symlink_status(target_, error);
        error.clear();
        if (!fs::exists(status)) {
            fs::rename(root_, target_, error);
            if (error) fail(kind_, "Unable to move the unpacked notebook to '" + target_.string() + "'.");
            root_.clear();
            return;
        }
        if (!fs::is_directory(status)) fail(kind_, "'" + target_.string() + "' is not a folder.");
        merge(root_, target_);
    }

private:
    void merge(const fs::path& from, const fs::path& to) {
        for (const auto& entry : fs::directory_iterator(from)) {
            const auto dest = to / entry.path().filename();
            std::error_code error;
            const auto destStatus = fs::symlink_status(dest, error);
            error.clear();
            if (entry.is_directory() && fs::is_directory(destStatus)) {
                merge(entry.path(), dest);
                continue;
            }
            // A link at the destination is replaced itself, never followed.
            if (fs::exists(destStatus) && (entry.is_directory() || fs::is_directory(destStatus)))
                fs::remove_all(dest, error);
            if (!error) fs::rename(entry.path(), dest, error);
            if (error) fail(kind_, "Unable to move '" + dest.string() + "' into place.");
        }
    }

    const char* kind_;
    fs::path target_;
    fs::path root_;
};

// Counts entries and bytes against the limits.
class Budget {
public:
    Budget(const char* kind, const MWPackageLimits& limits) : kind_(kind), limits_(limits) {}
    void entry() {
        if (++entries_ > limits_.maxEntries) fail(kind_, "Package holds too many entries.");
    }
    void bytes(uint64_t entryTotal, uint64_t added) {
        if (entryTotal > limits_.maxEntryBytes ||
            added > limits_.maxBytes - std::min(total_, limits_.maxBytes))
            fail(kind_, "Package unpacks to more bytes than allowed.");
        total_ += added;
    }

private:
    const char* kind_;
    MWPackageLimits limits_;
    size_t entries_ = 0;
    uint64_t total_ = 0;
};

constexpr char kCab[] = "CAB_EXTRACT";
constexpr char kZip[] = "ZIP_EXTRACT";

}  // namespace

// ---- traits and kinds ----

std::string MWArchiveTraits::fileNameForPackage(const std::string& name) const {
    return name + "." + fileExtension();
}

bool MWArchiveTraits::isPathToPackage(const std::string& path) const {
    const auto extension = fileExtension();
    return !extension.empty() && endsWith(path, "." + extension);
}

std::shared_ptr<MWOnePkgTraits> MWOnePkgTraits::Shared() {
    static const auto shared = std::make_shared<MWOnePkgTraits>();
    return shared;
}

std::shared_ptr<MWZipTraits> MWZipTraits::Shared() {
    static const auto shared = std::make_shared<MWZipTraits>();
    return shared;
}

std::shared_ptr<MWPellPkgTraits> MWPellPkgTraits::Shared() {
    static const auto shared = std::make_shared<MWPellPkgTraits>();
    return shared;
}

std::shared_ptr<KRProgressOperation> MWArchive::extractPackageAtPath(
    const std::string&, const std::string&, const std::shared_ptr<KRFileManager>&) const {
    return nullptr;
}

MWImage MWArchive::icon() const {
    return MWResources::imageNamed("AA_BaseNS_OSX", "ico_arc@2x");
}

std::shared_ptr<MWOnePkg> MWOnePkg::Archive() {
    static const auto shared = std::make_shared<MWOnePkg>();
    return shared;
}

std::shared_ptr<KRProgressOperation> MWOnePkg::extractPackageAtPath(
    const std::string& packagePath, const std::string& targetPath,
    const std::shared_ptr<KRFileManager>&) const {
    return KRProgressOperation::newAtomicWithBlock([packagePath, targetPath](KRProgressOperation&) {
        MWMSPackHelper::extractCab(packagePath, targetPath);
    });
}

std::shared_ptr<MWZip> MWZip::Archive() {
    static const auto shared = std::make_shared<MWZip>();
    return shared;
}

std::shared_ptr<KRProgressOperation> MWZip::extractPackageAtPath(
    const std::string& packagePath, const std::string& targetPath,
    const std::shared_ptr<KRFileManager>&) const {
    return KRProgressOperation::newWithWeight(0, [packagePath, targetPath](KRProgressOperation&) {
        MWZipHelper::unzipFileAtPath(packagePath, targetPath);
    });
}

std::shared_ptr<MWPellPkg> MWPellPkg::Archive() {
    static const auto shared = std::make_shared<MWPellPkg>();
    return shared;
}

std::shared_ptr<KRProgressOperation> MWPellPkg::extractPackageAtPath(
    const std::string& packagePath, const std::string& targetPath,
    const std::shared_ptr<KRFileManager>&) const {
    return KRProgressOperation::newWithWeight(0, [packagePath, targetPath](KRProgressOperation&) {
        MWZipHelper::unzipFileAtPath(packagePath, targetPath);
    });
}

// ---- cabinet ----

bool MWMSPackHelper::extractCab(const std::string& cabPath, const std::string& targetFolder,
                                const MWPackageLimits& limits) {
    struct Cabinet {
        mscab_decompressor* decompressor = mspack_create_cab_decompressor(nullptr);
        mscabd_cabinet* cabinet = nullptr;
        ~Cabinet() {
            if (decompressor && cabinet) decompressor->close(decompressor, cabinet);
            if (decompressor) mspack_destroy_cab_decompressor(decompressor);
        }
    } cab;
    if (cab.decompressor) cab.cabinet = cab.decompressor->open(cab.decompressor, cabPath.c_str());
    if (!cab.cabinet) fail(kCab, "MWCabDataSource.extract - cabinet reference is nil");

    // Every name and size is known before anything is written.
    Budget budget(kCab, limits);
    std::vector<std::pair<mscabd_file*, fs::path>> files;
    for (auto* file = cab.cabinet->files; file; file = file->next) {
        budget.entry();
        budget.bytes(file->length, file->length);
        files.emplace_back(file, confinedPath(kCab, file->filename ? file->filename : "",
                                              FormatLimits::kMaxPackageNameBytes));
    }

    Staging staging(kCab, targetFolder);
    for (const auto& [file, relative] : files) {
        const auto path = staging.prepare(relative, false);
        if (cab.decompressor->extract(cab.decompressor, file, path.c_str()) != MSPACK_ERR_OK)
            fail(kCab, "Unable to extract '" + relative.generic_string() + "' from the package.");
    }
    staging.commit();
    return true;
}

// ---- zip ----

bool MWZipHelper::unzipFileAtPath(const std::string& zipPath, const std::string& targetFolder,
                                  const MWPackageLimits& limits) {
    struct Archive {
        unzFile handle = nullptr;
        ~Archive() {
            if (handle) unzClose(handle);
        }
    } zip;
    zip.handle = unzOpen64(zipPath.c_str());
    if (!zip.handle) fail(kZip, "'" + zipPath + "' is not a zip archive.");

    Budget budget(kZip, limits);
    Staging staging(kZip, targetFolder);
    std::vector<char> buffer(64 * 1024);
    int rc = unzGoToFirstFile(zip.handle);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(zip.handle)) {
        budget.entry();
        unz_file_info64 info{};
        std::vector<char> name(FormatLimits::kMaxPackageNameBytes + 1, '\0');
        if (unzGetCurrentFileInfo64(zip.handle, &info, name.data(), name.size() - 1, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            fail(kZip, "Unreadable entry in '" + zipPath + "'.");
        if (info.size_filename > FormatLimits::kMaxPackageNameBytes)
            fail(kZip, "Entry name too long in package.");
        const std::string entryName(name.data(), info.size_filename);
        // Archives made on Unix keep the file mode in the high half of the
        // external attributes: links would point anywhere, so none is taken.
        const bool unixMade = (info.version >> 8) == 3;
        const auto mode = static_cast<mode_t>(info.external_fa >> 16);
        if (unixMade && S_ISLNK(mode)) fail(kZip, "Entry '" + entryName + "' is a link.");
        const bool isDir = !entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\');
        const auto relative = confinedPath(kZip, entryName, FormatLimits::kMaxPackageNameBytes);
        const auto path = staging.prepare(relative, isDir);
        if (isDir) continue;

        if (unzOpenCurrentFile(zip.handle) != UNZ_OK) fail(kZip, "Unable to read '" + entryName + "'.");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        uint64_t written = 0;
        for (;;) {
            const int got =
                unzReadCurrentFile(zip.handle, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0) {
                unzCloseCurrentFile(zip.handle);
                fail(kZip, "Unable to read '" + entryName + "'.");
            }
            if (got == 0) break;
            written += static_cast<uint64_t>(got);
            // Counted as read, not as declared: the declared size may lie.
            try {
                budget.bytes(written, static_cast<uint64_t>(got));
            } catch (...) {
                unzCloseCurrentFile(zip.handle);
                throw;
            }
            out.write(buffer.data(), got);
        }
        out.close();
        if (unzCloseCurrentFile(zip.handle) != UNZ_OK) fail(kZip, "Damaged entry '" + entryName + "'.");
        if (!out) fail(kZip, "Unable to write '" + relative.generic_string() + "'.");
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) fail(kZip, "Damaged zip archive '" + zipPath + "'.");
    staging.commit();
    return true;
}
