#include "shared/UtilsNS/KRSandbox.h"

#include <filesystem>

#include "shared/UtilsNS/MWPathConst.h"

KRSandbox& KRSandbox::Shared() {
    static KRSandbox instance;
    return instance;
}

bool KRSandbox::requestPermissionsToURL(const std::string& url, std::optional<std::string>* sandboxURL) {
    if (url.empty()) return false;
    std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    const std::string home = MWPathConst::toData();
    const bool inHome =
        path.compare(0, home.size(), home) == 0 && (path.size() == home.size() || path[home.size()] == '/');
    if (inHome) return true;
    std::string normalised = url;
    while (normalised.size() > 1 && normalised.back() == '/') normalised.pop_back();
    if (sandboxURL) *sandboxURL = normalised;
    return true;
}

std::optional<std::string> KRBundle::bundleNameFromProjectName(const std::string& projectName) {
    for (const char* suffix : {"NS_OSX", "_osx", "_OSX"}) {
        const std::string s = suffix;
        if (projectName.size() >= s.size() &&
            projectName.compare(projectName.size() - s.size(), s.size(), s) == 0)
            return projectName.substr(0, projectName.size() - s.size());
    }
    return std::nullopt;
}

std::optional<std::string> KRBundle::pathForImageWithName(const std::string& folder, const std::string& name,
                                                          double scale) {
    const char* low[] = {"", "@2x", "@3x"};
    const char* high[] = {"@3x", "@2x", ""};
    const char* middle[] = {"@2x", "@3x", ""};
    const char** order = scale < 1.1 ? low : (scale > 2.1 ? high : middle);
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / (name + order[i] + ".png");
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    return std::nullopt;
}

std::string KRCharacterSetString(const std::function<bool(char16_t)>& isMember) {
    std::string text;
    for (uint32_t unit = 0; unit < 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        if (!isMember(static_cast<char16_t>(unit))) continue;
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | (unit >> 6));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (unit >> 12));
            text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}
