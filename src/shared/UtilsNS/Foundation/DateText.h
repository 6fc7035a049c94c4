#pragma once
// Date texts of the object layer.

#include <chrono>
#include <string>

namespace UtilsNS {

// "yyyy-MM-dd_HH-mm-ss" in local time: names of sessions and launches.
std::string timestamp();
std::string timestamp(std::chrono::system_clock::time_point time);

// "yyyy.MM.dd HH:mm:ss.SSS" in GMT: the date of a log-file line.
std::string toString_LogSystem(std::chrono::system_clock::time_point time);

}  // namespace UtilsNS
