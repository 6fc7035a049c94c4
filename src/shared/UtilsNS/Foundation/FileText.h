#pragma once
// Whole text files and folders, as the object layer uses them.

#include <string>

namespace UtilsNS {

// Writes `text` (UTF-8) to `path` atomically: readers see the old file or
// the new one, never a part. Throws KRException on failure.
void writeToFile(const std::string& text, const std::string& path);

// The whole file as text. Throws KRException when it cannot be read.
std::string readFromFile(const std::string& path);

// Creates the folder and every missing folder above it. True when the folder
// exists afterwards; errors are not reported otherwise.
bool createDirectoryAtPath(const std::string& path);

}  // namespace UtilsNS
