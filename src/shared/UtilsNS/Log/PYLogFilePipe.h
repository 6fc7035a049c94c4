#pragma once
// A pipe that writes lines to one log file. The file is opened and closed by
// stream notices carrying this pipe's mark and path; while it is open, every
// record that reaches the pipe is written there and goes no further.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shared/UtilsNS/Log/PYLogPipe.h"

class PYLogFilePipe : public PYLogPipe {
public:
    // With `stickToThread`, only records of the creating thread are written;
    // the others go to this pipe's own pipes.
    static std::shared_ptr<PYLogFilePipe> newWithMark(std::string mark, std::string path, bool stickToThread);

    PYLogFilePipe(std::string mark, std::string path, bool stickToThread);
    ~PYLogFilePipe() override;

    const std::string& mark() const { return mark_; }
    std::string path() const;
    std::thread::id thread() const;

    // When set, only records whose FILE_MARK equals the mark are written.
    bool checkMarkOnWrite() const { return checkMarkOnWrite_.load(); }
    void setCheckMarkOnWrite(bool check) { checkMarkOnWrite_.store(check); }

    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override;

    // "<date> [<thread>] <PROJECT>: <message>\n" as the file gets it.
    static std::string fileLine(const PYLogEntry& entry);

protected:
    // For pipes that route one pipe to changing files.
    void setPath(std::string path);
    void setThread(std::thread::id thread);

private:
    void openFile(const std::string& path);
    void closeFile();

    const std::string mark_;
    std::string path_;
    std::thread::id thread_;
    const bool stickToThread_;
    std::atomic<bool> checkMarkOnWrite_{false};
    // Guards the handle, the path and the thread; recursive so that a
    // subclass may hold it around the base's work.
    mutable std::recursive_mutex lock_;
    int fd_ = -1;
};
