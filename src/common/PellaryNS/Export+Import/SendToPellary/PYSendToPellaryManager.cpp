#include "common/PellaryNS/Export+Import/SendToPellary/PYSendToPellaryManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace fs = std::filesystem;

namespace {

void logError(const std::string& message) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "PellaryNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 1, {}, [message] { return message; }));
}

std::string dataHome() {
    // The XDG rules ignore a relative value.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.local/share";
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// One argument of the entry's Exec line: quoted, with the characters the
// quoting reserves escaped and "%" doubled so that it is not a field code;
// then the backslashes escaped once more, as every string value of an entry.
std::string execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// Writes the whole file beside the destination and renames it over, so a
// failed write never leaves a half entry that would count as installed.
bool writeReplacing(const std::string& path, const std::string& contents, std::optional<KRError>& error) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = KRError(std::error_code(errno, std::generic_category()));
        return false;
    }
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == contents.size();
    const int writeErrno = written ? 0 : (errno ? errno : EIO);
    // Desktop entries are read by the user's session only; they need not be
    // executable, but they must be readable like any other entry there.
    ::fchmod(fd, 0644);
    if (::close(fd) != 0 || !written) {
        error = KRError(std::error_code(written ? errno : writeErrno, std::generic_category()));
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = KRError(std::error_code(errno, std::generic_category()));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

PYSendToPellaryManager& PYSendToPellaryManager::Shared() {
    static PYSendToPellaryManager manager;
    return manager;
}

std::string PYSendToPellaryManager::servicesFolder() {
    return dataHome() + "/applications";
}

std::string PYSendToPellaryManager::itemPath() {
    return servicesFolder() + "/" + kItemFileName;
}

bool PYSendToPellaryManager::isSendPdfUtilityInstalled() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(itemPath(), ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::optional<std::string> PYSendToPellaryManager::desktopEntryForProgram(const std::string& programPath) {
    if (programPath.empty() || programPath.front() != '/') return std::nullopt;
    if (programPath.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return std::nullopt;
    std::string entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += std::string("Name=") + kItemName + "\n";
    entry += "Comment=Open a PDF document in Pellary\n";
    entry += "Exec=" + execArgument(programPath) + " %F\n";
    entry += "MimeType=application/pdf;\n";
    entry += "Categories=Office;\n";
    entry += "Terminal=false\n";
    return entry;
}

std::optional<std::string> PYSendToPellaryManager::programPath() const {
    if (programPath_) return programPath_;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self.string();
}

bool PYSendToPellaryManager::checkPDFServicesDirExists(std::optional<KRError>& error) {
    const std::string folder = servicesFolder();
    std::error_code ec;
    // A file in the folder's place does not count: nothing could be written
    // into it. The creation below refuses it without touching it.
    if (fs::is_directory(fs::status(folder, ec))) return true;
    try {
        std::error_code createError;
        const bool created = KRFileManager::Shared()->createDirectoryAtPath(folder, true, createError);
        if (created && !createError) return true;
        error = createError ? KRError(createError) : KRError::newWithString("Unable to create " + folder);
    } catch (const KRException& e) {
        error = e.error() ? *e.error() : KRError::newWithString(e.reason());
    }
    logError("Error on creating  'PDF Services' dir for 'Send PDF to Pellary' util: " +
             error->localizedDescription());
    return false;
}

void PYSendToPellaryManager::migrate() {
    try {
        std::error_code ec;
        const std::string item = itemPath();
        if (fs::is_directory(fs::symlink_status(item, ec))) KRFileManager::Shared()->removeItemAtPath(item);
    } catch (const std::exception& e) {
        logError(std::string("Error on migrating 'Send PDF to Pellary' util: ") + e.what());
    }
}

bool PYSendToPellaryManager::installSendPdfUtility(bool interactive, bool force,
                                                   std::optional<KRError>& error) {
    error.reset();
    if (!force && isSendPdfUtilityInstalled()) return true;

    // Linux has no application sandbox, so access is never refused; the
    // chooser is offered only when the caller asks for it and a user
    // interface has set one.
    if (interactive && onChooseFolder_) {
        const std::string folder = servicesFolder();
        const std::optional<std::string> chosen = onChooseFolder_(
            {"Enable", "Click Enable (must be in the 'PDF Services' or 'Library' directory).", folder});
        if (!chosen) return false;
        const std::string path = withoutTrailingSlashes(*chosen);
        if (path != folder && path != withoutTrailingSlashes(dataHome())) {
            error = KRError::newWithString(path + " is not path to PDF Services folder.");
            return false;
        }
        if (!checkPDFServicesDirExists(error)) return false;
    }

    migrate();
    if (!checkPDFServicesDirExists(error)) return false;

    const std::optional<std::string> program = programPath();
    if (!program) return false;
    const std::optional<std::string> entry = desktopEntryForProgram(*program);
    if (!entry) return false;
    if (!writeReplacing(itemPath(), *entry, error)) return false;
    return true;
}
