#pragma once
// Helpers shared by the pipes that write lines.

#include <string>

namespace PYLogLine {

// `text` right-aligned (padLeft) or left-aligned (padRight) in `width`
// bytes; longer text is kept whole, as printf's "%8s" keeps it.
std::string padLeft(const std::string& text, size_t width);
std::string padRight(const std::string& text, size_t width);

// The project as lines show it: at most its first 13 characters, upper case.
std::string projectLabel(const std::string& projName);

// Appends the whole line through the descriptor; failures are dropped, as a
// log line has nowhere to report them.
void writeAll(int fd, const std::string& line);

// Creates an empty log file through the shared file manager (which may
// throw). False when it could not be created.
bool createLogFile(const std::string& path);

}  // namespace PYLogLine
