#pragma once
// Fixed facts of the build that many parts of the application test. They
// never change while the program runs.

#include <string>

class MWConst {
public:
    MWConst() = delete;

    // Short version, a blank, and the build number in parentheses: "1.0 (1)".
    static std::string appVersionFull();

    // The desktop build: the phone and tablet switches are always off.
    static constexpr bool app_macOs() { return true; }
    static constexpr bool app_iOS() { return false; }
    static constexpr bool app_iOS_iPhone() { return false; }
    static constexpr bool app_iOS_iPad() { return false; }
    static constexpr bool app_iOS_compact() { return false; }
    static constexpr bool app_iOS_iPad_compact() { return false; }
    // Accepted and ignored: a desktop build is never compact.
    static void set_app_iOS_compact(bool) {}
    // The newest platform generation's behaviour applies.
    static constexpr bool app_os_26() { return true; }
    static constexpr bool isPellaryCloudV2() { return false; }
    static constexpr bool isFocusStateEnabled() { return true; }
};
