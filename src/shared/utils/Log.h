#pragma once
// Engine logging front end. A statement names its project, file, function,
// line and level, streams its text and ends with Korvanth::EndL, which hands
// the record to the logging hub:
//
//   KLOG("utils_osx", 1) << "File already has been expanded" << Korvanth::EndL;

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "shared/utils/Buffer.h"
#include "shared/utils/String.h"

namespace Korvanth {

using LogContext = std::map<String, Buffer>;

// Ends a log statement; the manipulator itself adds nothing to the text.
std::wostream& EndL(std::wostream& os);

namespace Log {

const LogContext& emptyContext();

class Entry {
public:
    Entry(const char* project, const char* file, const char* function, uint32_t line, int level,
          const LogContext& context = emptyContext());
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    template <class T>
    Entry& operator<<(const T& value) {
        if (!skip_) stream_ << value;
        return *this;
    }
    // Narrow text is taken as UTF-8.
    Entry& operator<<(const char* text);
    Entry& operator<<(const std::string& text);
    Entry& operator<<(const Buffer& bytes);
    Entry& operator<<(const String& text);
    // A manipulator (Korvanth::EndL) hands the record over.
    Entry& operator<<(std::wostream& (*manip)(std::wostream&));

    bool skipped() const { return skip_; }
    std::wstring text() const { return stream_.str(); }

private:
    bool skip_;
    const char* project_;
    const char* file_;
    const char* function_;
    uint32_t line_;
    int level_;
    const LogContext& context_;
    std::wostringstream stream_;
};

// Read access to the hub's settings for engine code.
class Main {
public:
    static Main& Shared();
    int getLevelRoot() const;
    int getLevelPack(const char* name, size_t length) const;
    int getLevelProj(const char* name, size_t length) const;
    bool isEnabled() const;
};

}  // namespace Log
}  // namespace Korvanth

#define KLOG(project, level) ::Korvanth::Log::Entry((project), __FILE__, __PRETTY_FUNCTION__, __LINE__, (level))
#define KLOG_CTX(project, level, context) \
    ::Korvanth::Log::Entry((project), __FILE__, __PRETTY_FUNCTION__, __LINE__, (level), (context))
