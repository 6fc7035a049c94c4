#pragma once
// Moving items to the user's trash, the freedesktop way: the item goes into
// $XDG_DATA_HOME/Trash/files (~/.local/share/Trash without the variable)
// under a free name, and a ".trashinfo" file beside it in Trash/info keeps
// where it came from and when, so file managers can put it back.

#include <optional>
#include <string>
#include <system_error>

// The path the item now has in the trash; none, with `error` set, when it
// could not be moved (nothing is changed then). Items on another file system
// than the trash are refused (EXDEV) rather than copied.
std::optional<std::string> KRMoveToTrash(const std::string& path, std::error_code& error);
