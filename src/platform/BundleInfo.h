#pragma once
// The running program's information values (what a macOS bundle's
// information dictionary is to the original): its version texts and the
// few settings a program declares about itself. A program may replace any
// of them at start; the build's own version and build number are there
// from the beginning.

#include <optional>
#include <string>

namespace Platform {

// Keys the toolbox reads.
inline constexpr char kBundleShortVersion[] = "CFBundleShortVersionString";
inline constexpr char kBundleVersion[] = "CFBundleVersion";
inline constexpr char kBundleApplicationGroup[] = "ApplicationGroupIdentifier";

// The value of `key`, or nothing when the program has none.
std::optional<std::string> bundleInfoValue(const std::string& key);
// Sets (or, with nothing, removes) a value.
void setBundleInfoValue(const std::string& key, std::optional<std::string> value);

}  // namespace Platform
