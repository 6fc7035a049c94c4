#pragma once
// A pipe that prints every record it sees on standard output and lets it go
// on. Lines of the search-content service ("Indexora") are printed at once on
// the calling thread; all others are handed to the main thread in order
// (Platform::MainQueue), so that printing never holds up a worker.

#include <functional>
#include <string>

#include "shared/UtilsNS/Log/PYLogPipe.h"

class PYLogConsolePipe : public PYLogPipe {
public:
    using Writer = std::function<void(const std::string& line)>;

    // Prints to standard output.
    PYLogConsolePipe();
    // Prints through `writer` instead (tests).
    explicit PYLogConsolePipe(Writer writer);

    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override;

    // "HH:mm:ss.SSS [thread  ]     PROJECT: text\n" (UTC time of day), or
    // nothing for a record that is not to be shown.
    static std::string consoleLine(const PYLogEntry& entry);

private:
    Writer writer_;
};
