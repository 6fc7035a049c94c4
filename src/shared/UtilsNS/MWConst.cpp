#include "shared/UtilsNS/MWConst.h"

#include "platform/BundleInfo.h"

std::string MWConst::appVersionFull() {
    const auto text = [](const char* key) {
        auto value = Platform::bundleInfoValue(key);
        return value ? *value : std::string("(null)");
    };
    return text(Platform::kBundleShortVersion) + " (" + text(Platform::kBundleVersion) + ")";
}
