#pragma once
// A pipe that keeps per-session log files. A stream notice with an empty
// FILE_MARK opens a session (a new file below the log folder, named from the
// notice's FILE_PATH and the current time, its name kept in the SESSION file)
// or closes it; while a session is open, every record that reaches the pipe
// is written to the session's file.

#include <memory>
#include <string>

#include "shared/UtilsNS/Log/PYLogFilePipe.h"

class PYLogFlowPipe : public PYLogFilePipe {
public:
    static std::shared_ptr<PYLogFlowPipe> newWithMark(std::string mark, std::string path, bool stickToThread);

    using PYLogFilePipe::PYLogFilePipe;

    // Errors of the SESSION file (it cannot be written, or is missing on a
    // close) pass to the caller.
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override;
};
