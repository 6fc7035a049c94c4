#pragma once
// The running program's identifier, a reverse-domain name. Thread names,
// error domains and the folders each program keeps apart are made from it. A program sets it when it starts;
// where none is set, callers use "app".

#include <string>

namespace Platform {

// Empty when the program set none.
std::string bundleIdentifier();
void setBundleIdentifier(const std::string& identifier);

}  // namespace Platform
