#pragma once
// Access to folders outside the application's home folder, and bundle
// helpers.
//
// Linux has no application sandbox: every folder the user can reach, the
// program can reach. KRSandbox therefore grants every request and stores
// nothing; the operations exist so that callers written for a sandbox work
// unchanged.

#include <functional>
#include <optional>
#include <string>

class KRSandbox {
public:
    static KRSandbox& Shared();

    // The folder bookmarks would be kept in (set by the application at start).
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

    // Nothing to store: access outside the home folder needs no bookmark.
    void storeBookmarkForURL(const std::string& url) { (void)url; }
    // Always granted; `sandboxURL` receives the URL itself (without a trailing
    // "/") for an item outside the home folder, and is left alone inside it.
    bool requestPermissionsToURL(const std::string& url, std::optional<std::string>* sandboxURL = nullptr);

private:
    KRSandbox() = default;
    std::string path_;
};

namespace KRBundle {

// Linux programs do not run in an application sandbox.
inline bool isSandboxed() {
    return false;
}
// The project name without the first of "NS_OSX", "_osx", "_OSX" it ends
// with; none when it ends with none of them.
std::optional<std::string> bundleNameFromProjectName(const std::string& projectName);
// The PNG resource "<name><suffix>.png" in `folder` for the first suffix that
// exists, in the order the display scale prefers: "", "@2x", "@3x" below
// 1.1; "@3x", "@2x", "" above 2.1; "@2x", "@3x", "" otherwise.
std::optional<std::string> pathForImageWithName(const std::string& folder, const std::string& name,
                                                double scale = 1.0);

}  // namespace KRBundle

// The members of a character set among the UTF-16 code units below 0xFFFF,
// in ascending order, as UTF-8 text (a surrogate code unit, which has no
// character of its own, is left out).
std::string KRCharacterSetString(const std::function<bool(char16_t)>& isMember);
