#pragma once
// The folders the application writes to. A path is worked out the first
// time it is asked for and not again, so a change of environment later in
// the run does not scatter files over two places.

#include <string>

class MWPathConst {
public:
    // The application's log folder: the application store folder
    // ($XDG_DATA_HOME/Pellary, by default ~/.local/share/Pellary) joined
    // with "Logs".
    static std::string toLogs();
    // The file "SESSION" in the log folder: the name of the open log session.
    static std::string toLogSession();

    // Points the application store folder elsewhere (tests use a scratch
    // folder; an empty path returns to the default); the paths derived from
    // it are computed afresh.
    static void setStoreFolderForTesting(const std::string& folder);
};
