#pragma once
// Engine logging front end. A statement names its project, file, function,
// line and level, streams its text and ends with Korvanth::EndL, which hands
// the record to the logging hub:
//
//   KLOG("utils_osx", 1) << "File already has been expanded" << Korvanth::EndL;
//
// The hub lives in the object layer and registers itself at run time
// (shared/utils/LogHub.h); until it does, records go nowhere.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "shared/utils/Buffer.h"
#include "shared/utils/String.h"

namespace Korvanth {

using LogContext = std::map<String, Buffer>;

// Ends a log statement; the manipulator itself adds nothing to the text.
std::wostream& EndL(std::wostream& os);

namespace Log {

const LogContext& emptyContext();

// One log statement; lives on the caller's stack for one statement. The
// strings are expected to be static (__FILE__, __PRETTY_FUNCTION__, literal
// project names); the context is referenced, not copied.
class Entry {
public:
    Entry(const char* project, const char* file, const char* function, uint32_t line, int level,
          const LogContext& context = emptyContext());
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    template <class T>
    Entry& operator<<(const T& value) {
        if (!skip_) *stream_ << value;
        return *this;
    }
    // Narrow text is taken as UTF-8.
    Entry& operator<<(const char* text);
    Entry& operator<<(const std::string& text);
    Entry& operator<<(const Buffer& bytes);
    Entry& operator<<(const String& text);
    // A manipulator (Korvanth::EndL) hands the record over; it is not applied
    // to the text, and the text is kept, so a second one hands over another
    // record with all the text so far.
    Entry& operator<<(std::wostream& (*manip)(std::wostream&));

    // Set when the project's configured level excludes this entry (or no hub
    // is installed): nothing streamed is formatted.
    bool skipped() const { return skip_; }
    std::wstring text() const;
    std::string textUTF8() const;

    const char* project() const { return project_; }
    const char* file() const { return file_; }
    const char* function() const { return function_; }
    uint32_t line() const { return line_; }
    int level() const { return level_; }
    const LogContext& context() const { return context_; }

private:
    bool skip_;
    const char* project_;
    const char* file_;
    const char* function_;
    uint32_t line_;
    int level_;
    const LogContext& context_;
    // Made only for an entry that is not skipped, so a skipped entry costs
    // no stream construction at all.
    std::unique_ptr<std::wostream> stream_;
};

// Read access to the hub's settings for engine code. Without a hub the root
// level is 1, no package or project level is set and logging is disabled.
class Main {
public:
    static Main& Shared();
    int getLevelRoot() const;
    // 0 when the hub has no level for the name (UTF-8 bytes).
    int getLevelPack(const char* name, size_t length) const;
    int getLevelProj(const char* name, size_t length) const;
    bool isEnabled() const;

private:
    Main() = default;
};

}  // namespace Log
}  // namespace Korvanth

#define KLOG(project, level) \
    ::Korvanth::Log::Entry((project), __FILE__, __PRETTY_FUNCTION__, __LINE__, (level))
#define KLOG_CTX(project, level, context) \
    ::Korvanth::Log::Entry((project), __FILE__, __PRETTY_FUNCTION__, __LINE__, (level), (context))
