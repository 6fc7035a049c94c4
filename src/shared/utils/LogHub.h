#pragma once
// The seam between the engine's log statements and the hub that routes them.
// The hub belongs to the object layer, which the engine never includes: the
// object layer implements this interface and installs its hub when the hub
// is first created.

#include <optional>
#include <string>
#include <string_view>

#include "shared/utils/Log.h"

namespace Korvanth::Log {

class Hub {
public:
    virtual ~Hub();

    // Receives a finished statement. The entry, and so its text, exists only
    // for the duration of the call.
    virtual void pass(const Entry& entry) = 0;

    virtual int levelRoot() const = 0;
    virtual std::optional<int> levelPack(std::string_view name) const = 0;
    // `name` is the project without its platform suffix ("_osx").
    virtual std::optional<int> levelProj(std::string_view name) const = 0;
    virtual bool enabled() const = 0;
};

// Installs the process's hub (null removes it). The hub must stay alive
// while it is installed.
void installHub(Hub* hub);
Hub* installedHub();

// A project name without its platform suffix: the last four characters go
// when they begin with "_" ("PellaryNS_OSX" gives "PellaryNS").
std::string_view projectWithoutSuffix(std::string_view project);

// Lenient UTF-8 conversions for log text: what cannot be decoded or encoded
// becomes U+FFFD, so that one bad byte never loses a line.
std::wstring fromUTF8(std::string_view text);
std::string toUTF8(std::wstring_view text);

}  // namespace Korvanth::Log
