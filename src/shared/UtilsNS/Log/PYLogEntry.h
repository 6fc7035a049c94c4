#pragma once
// One log record of the object layer: made by object-layer code directly or
// from an engine log statement, routed by PYLogMain to its pipes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// 1 marks errors; 2 and 3 mark increasing detail. A record passes where the
// configured level is greater than or equal to its own.
using PYLogLevel = int32_t;

// A context value: a flag, a text, or bytes (engine contexts carry bytes).
using PYLogBytes = std::vector<unsigned char>;
using PYLogValue = std::variant<bool, std::string, PYLogBytes>;
using PYLogContext = std::map<std::string, PYLogValue>;

// Context keys of stream notices: records with an empty message that open
// (FILE_STAT true) or close (false) the log file of the pipe with the mark
// FILE_MARK and the path FILE_PATH.
inline constexpr char PYLOG_cFILEMARK[] = "FILE_MARK";
inline constexpr char PYLOG_cFILESTAT[] = "FILE_STAT";
inline constexpr char PYLOG_cFILEPATH[] = "FILE_PATH";

// The text of a context value, when it holds one.
const std::string* PYLogContextText(const PYLogContext& context, const std::string& key);
// Whether the context holds the key with the flag true.
bool PYLogContextFlag(const PYLogContext& context, const std::string& key);

// The thread that created a record, as the pipes label it.
struct PYLogThread {
    std::thread::id id;
    std::string name;          // full name; empty when the thread was never named
    bool isMain = false;       // the process's initial thread
    unsigned long number = 0;  // stable while the thread lives

    static PYLogThread current();
};

// How log lines name a thread: a name that begins with the bundle identifier
// ("app" without one) loses it and the separator after it ("app.sync" gives
// "sync"); another name is shown as it is; an unnamed thread is "main" or,
// for any other thread, its number in eight or more upper-case hex digits.
std::string PYLogThreadLabel(const PYLogThread& thread);

class PYLogEntry {
public:
    using MessageBlock = std::function<std::string()>;

    // The source path and function name must be static strings (__FILE__,
    // __PRETTY_FUNCTION__): derived names are cached by the address of the
    // path. The message block runs at most once, when a pipe first asks for
    // the message, and must stay valid while the record is being passed.
    static std::shared_ptr<PYLogEntry> newInProjectCalled(std::string project, const char* filePath,
                                                          const char* function, uint64_t line,
                                                          PYLogLevel level, PYLogContext context,
                                                          MessageBlock message);

    PYLogEntry(std::string project, const char* filePath, const char* function, uint64_t line,
               PYLogLevel level, PYLogContext context, MessageBlock message);
    PYLogEntry(const PYLogEntry&) = delete;
    PYLogEntry& operator=(const PYLogEntry&) = delete;

    // The project without its platform suffix ("PellaryNS_OSX" gives "PellaryNS").
    const std::string& projName() const;
    // The source path from its last "/src/" on.
    const std::string& filePath() const;
    // The top-level source folder: the six characters after the last "/src/".
    const std::string& packName() const;
    // Empty when the record names no function.
    const std::string& funcName() const;
    const std::string& message() const;

    std::chrono::system_clock::time_point timestamp() const { return timestamp_; }
    const PYLogThread& thread() const { return thread_; }
    uint64_t line() const { return line_; }
    PYLogLevel level() const { return level_; }

    const PYLogContext& context() const { return context_; }
    void setContext(PYLogContext context) { context_ = std::move(context); }

    // A record that carries FILE_STAT: it opens or closes a log file.
    bool isStreamNotice() const { return context_.count(PYLOG_cFILESTAT) != 0; }

private:
    std::string project_;
    const char* rawPath_;
    const char* rawFunction_;
    MessageBlock block_;
    uint64_t line_;
    PYLogLevel level_;
    std::chrono::system_clock::time_point timestamp_;
    PYLogThread thread_;
    PYLogContext context_;

    // Derived names are made on first request; a record may be read from
    // more than one thread.
    mutable std::mutex lock_;
    mutable std::optional<std::string> projName_, filePath_, packName_, funcName_, message_;
};
