#pragma once
// The running program's identifier (what a macOS bundle identifier is to
// the original): thread names, error domains and per-program folders are
// derived from it. A program sets it at start; without one, callers use
// "app" in its place.

#include <string>

namespace Platform {

// Empty when the program set none.
std::string bundleIdentifier();
void setBundleIdentifier(const std::string& identifier);

}  // namespace Platform
