#include "shared/UtilsNS/Log/PYLogFilePipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "shared/UtilsNS/Foundation/DateText.h"
#include "shared/UtilsNS/Log/PYLogLine.h"

std::shared_ptr<PYLogFilePipe> PYLogFilePipe::newWithMark(std::string mark, std::string path,
                                                          bool stickToThread) {
    return std::make_shared<PYLogFilePipe>(std::move(mark), std::move(path), stickToThread);
}

PYLogFilePipe::PYLogFilePipe(std::string mark, std::string path, bool stickToThread)
    : mark_(std::move(mark)),
      path_(std::move(path)),
      thread_(std::this_thread::get_id()),
      stickToThread_(stickToThread) {}

PYLogFilePipe::~PYLogFilePipe() {
    closeFile();
}

std::string PYLogFilePipe::path() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return path_;
}

std::thread::id PYLogFilePipe::thread() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return thread_;
}

void PYLogFilePipe::setPath(std::string path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    path_ = std::move(path);
}

void PYLogFilePipe::setThread(std::thread::id thread) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    thread_ = thread;
}

void PYLogFilePipe::openFile(const std::string& path) {
    // A log that exists already is continued, never emptied: reopening a log
    // must not lose what earlier sessions wrote to it.
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !PYLogLine::createLogFile(path)) return;
    do {
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
}

void PYLogFilePipe::closeFile() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PYLogFilePipe::passEntry(const std::shared_ptr<PYLogEntry>& entry) {
    const PYLogContext& context = entry->context();
    if (entry->isStreamNotice()) {
        const std::string* mark = PYLogContextText(context, PYLOG_cFILEMARK);
        const std::string* path = PYLogContextText(context, PYLOG_cFILEPATH);
        std::unique_lock<std::recursive_mutex> guard(lock_);
        if (mark && *mark == mark_ && path && *path == path_) {
            if (!PYLogContextFlag(context, PYLOG_cFILESTAT)) {
                closeFile();
            } else if (fd_ < 0) {
                openFile(path_);
            }
            return false;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (fd_ < 0) return true;
    }
    if (checkMarkOnWrite()) {
        const std::string* mark = PYLogContextText(context, PYLOG_cFILEMARK);
        if (!mark || *mark != mark_) return true;
    }
    if (stickToThread_ && std::this_thread::get_id() != thread()) return PYLogPipe::passEntry(entry);

    const std::string line = fileLine(*entry);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Closed meanwhile by another thread: the record was not taken.
    if (fd_ < 0) return true;
    PYLogLine::writeAll(fd_, line);
    return false;
}

std::string PYLogFilePipe::fileLine(const PYLogEntry& entry) {
    static const std::string kBefore(29, '-');
    static const std::string kAfter(40, '-');
    const std::string& message = entry.message();
    const bool ruled = message.size() >= 4 && message.compare(0, 4, "----") == 0 &&
                       message.compare(message.size() - 4, 4, "----") == 0;
    std::string line = UtilsNS::toString_LogSystem(entry.timestamp());
    line += " [";
    line += PYLogLine::padLeft(PYLogThreadLabel(entry.thread()), 8);
    line += "] ";
    line += PYLogLine::padLeft(PYLogLine::projectLabel(entry.projName()), 12);
    line += ": ";
    if (ruled) line += kBefore;
    line += message;
    if (ruled) line += kAfter;
    line += '\n';
    return line;
}
