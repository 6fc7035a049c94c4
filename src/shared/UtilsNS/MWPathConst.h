#pragma once
// Where the application keeps its files. Each path is computed on first use
// and then kept for the life of the process.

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
