#include "common/addin/format/MWFileManagerSupport.h"

#include <execinfo.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/addin/format/Limits.h"
#include "common/addin/format/MWFormat.h"
#include "platform/Digest.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/Log/PYLogEntry.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRDate.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;

namespace {

void logLine(int level, const std::string& message) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled("AF_OneNoteNS_OSX", __FILE__,
                                                                 __PRETTY_FUNCTION__, __LINE__, level, {},
                                                                 [message] { return message; }));
}

uint64_t unsignedValue(const nlohmann::json& attrs, const char* key) {
    if (!attrs.is_object()) return 0;
    const auto found = attrs.find(key);
    if (found == attrs.end() || !found->is_number()) return 0;
    return found->is_number_unsigned() ? found->get<uint64_t>()
                                       : static_cast<uint64_t>(std::max<double>(0, found->get<double>()));
}

std::string hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------- SyncState

namespace SyncState {

std::optional<KRUUID> onenoteGuidFile(const nlohmann::json& attrs) {
    if (!attrs.is_object()) return std::nullopt;
    const auto found = attrs.find(kFileGuid);
    if (found == attrs.end() || !found->is_string()) return std::nullopt;
    const KRUUID guid = KRUUID::newWithString(found->get<std::string>());
    if (guid.isZero()) return std::nullopt;
    return guid;
}

void setOnenoteGuidFile(nlohmann::json& attrs, const KRUUID& guid) {
    attrs[kFileGuid] = guid.osgstring();
}

uint64_t onenoteFileVersionGeneration(const nlohmann::json& attrs) {
    return unsignedValue(attrs, kRevision);
}

void setOnenoteFileVersionGeneration(nlohmann::json& attrs, uint64_t value) {
    attrs[kRevision] = value;
}

uint64_t onenoteExpectedFileLength(const nlohmann::json& attrs) {
    return unsignedValue(attrs, kExpectedLength);
}

void setOnenoteExpectedFileLength(nlohmann::json& attrs, uint64_t value) {
    attrs[kExpectedLength] = value;
}

uint32_t onenoteTransactionsInLog(const nlohmann::json& attrs) {
    return static_cast<uint32_t>(std::min<uint64_t>(unsignedValue(attrs, kTransactionCount), UINT32_MAX));
}

void setOnenoteTransactionsInLog(nlohmann::json& attrs, uint32_t value) {
    attrs[kTransactionCount] = value;
}

nlohmann::json onenoteFileHash(const nlohmann::json& attrs) {
    if (!attrs.is_object()) return nullptr;
    const auto found = attrs.find(kFileHash);
    return found == attrs.end() ? nlohmann::json() : *found;
}

void setOnenoteFileHash(nlohmann::json& attrs, nlohmann::json hash) {
    attrs[kFileHash] = std::move(hash);
}

}  // namespace SyncState

// ---------------------------------------------------------------- conflicted copies

bool MWIsConflictedCopyName(const std::string& copy, const std::string& original) {
    if (original.empty() || copy.size() <= original.size() || copy.compare(0, original.size(), original) != 0)
        return false;
    const std::string rest = copy.substr(original.size());
    if (rest.size() > 2 && rest.compare(0, 2, " (") == 0 && rest.back() == ')' &&
        rest.find("conflicted copy") != std::string::npos)
        return true;
    // A blank, then digits only: "Notes 2", not "Notes 2b" or "Notes -2".
    if (rest.size() < 2 || rest[0] != ' ') return false;
    const std::string number = rest.substr(1);
    if (number.size() > 9) return false;
    if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    return std::stoul(number) >= 1;
}

// ---------------------------------------------------------------- exceptions

KRSyncSkipNodeException::KRSyncSkipNodeException(std::string shortCode, const std::string& reason)
    : KRException("sync_skip_node", "sync", reason, KRUserInfo{{"shortCode", shortCode}}),
      shortCode_(std::move(shortCode)) {}

// ---------------------------------------------------------------- merge traces

namespace MWMergeTrace {

namespace {

std::string stackText() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += symbols ? symbols[i] : "?";
        text += '\n';
    }
    ::free(symbols);  // NOLINT: backtrace_symbols allocates with malloc
    return text;
}

void copyInto(const std::string& file, const std::string& folder) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return;
    const uint64_t size = fs::file_size(file, error);
    if (error || size > FormatLimits::kMaxMergeTraceFileBytes) {
        logLine(1, "Merge trace: '" + file + "' not kept (too large or unreadable)");
        return;
    }
    fs::copy_file(file, fs::path(folder) / fs::path(file).filename(), fs::copy_options::overwrite_existing,
                  error);
    if (error) logLine(1, "Merge trace: could not copy '" + file + "': " + error.message());
}

}  // namespace

std::vector<std::string> list(const std::string& kind) {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code error;
    const fs::path root = fs::path(MWPathConst::toMergeTrace()) / kind;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_directory(entryError)) continue;
        found.emplace_back(it->last_write_time(entryError), it->path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> result;
    for (auto& [time, path] : found) result.push_back(std::move(path));
    return result;
}

std::optional<std::string> write(const std::string& kind, const std::string& name,
                                 const std::optional<std::string>& src,
                                 const std::optional<std::string>& dst) {
    try {
        const fs::path root = fs::path(MWPathConst::toMergeTrace()) / kind;
        const std::string date =
            UtilsNS::stringFromDate_FileSystem(UtilsNS::nowDate()).value_or(UtilsNS::timestampNow());
        std::string folder = (root / (name + " (" + date + ")")).string();
        // Two traces of one file within a second get their own folders.
        for (int n = 2; fs::exists(folder); ++n)
            folder = (root / (name + " (" + date + ") " + std::to_string(n))).string();
        std::error_code error;
        for (const char* sub : {"src", "dst", "stk"}) fs::create_directories(fs::path(folder) / sub, error);
        if (error) {
            logLine(1, "Merge trace: could not create '" + folder + "': " + error.message());
            return std::nullopt;
        }
        if (src) copyInto(*src, (fs::path(folder) / "src").string());
        if (dst) copyInto(*dst, (fs::path(folder) / "dst").string());
        std::ofstream(fs::path(folder) / "stk" / "stack_trace.txt") << stackText();
        // Rotation: the oldest traces of the kind go once there are too many.
        auto traces = list(kind);
        while (traces.size() > FormatLimits::kMaxMergeTraces) {
            fs::remove_all(traces.front(), error);
            traces.erase(traces.begin());
        }
        return folder;
    } catch (const std::exception& failure) {
        logLine(1, std::string("Merge trace not written: ") + failure.what());
        return std::nullopt;
    }
}

}  // namespace MWMergeTrace

// ---------------------------------------------------------------- structure digest

namespace FSSStructureHash {

nlohmann::json buildStructureMeta(const std::string& path) {
    try {
        const auto format = MWPellary::formatForFileAtPath(path);
        auto facade = format->traits()->facadeWithPath_FileManager_AndSecurityContext(path, nullptr, nullptr);
        auto stream = facade->fileStream(Korvanth::FileOpenModeRead | Korvanth::FileOpenModeBinary,
                                         Korvanth::MSONESTORE::FileReadModeHeader);
        auto header = stream ? stream->header() : nullptr;
        if (!header) return nullptr;
        const uint64_t expected = header->cbExpectedFileLength;
        stream.reset();
        facade.reset();

        std::error_code error;
        const uint64_t size = fs::file_size(path, error);
        if (error) return nullptr;
        const uint64_t length = expected != 0 ? std::min(expected, size) : size;
        std::vector<char> bytes(length);
        std::ifstream in(path, std::ios::binary);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(length))) return nullptr;

        nlohmann::json meta = nlohmann::json::object();
        meta["guid"] = KRUUID(header->guidFile).osgstring();
        meta["length"] = expected;
        meta["transactions"] = header->cTransactionsInLog;
        meta["generation"] = header->nFileVersionGeneration;
        meta["sha256"] = hex(Platform::digest(Platform::DigestAlgorithm::SHA256, bytes.data(), bytes.size()));
        return meta;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool compareStructureMeta(const nlohmann::json& meta, const nlohmann::json& other) {
    if (meta.is_null()) return false;
    if (meta == other) return true;
    logLine(1, "Warning: structure hash comparasion failed!");
    return false;
}

}  // namespace FSSStructureHash
