#include "platform/BundleInfo.h"

#include <map>
#include <mutex>

namespace Platform {
namespace {

// The version of this build; release builds pass their own.
#ifndef PELLARY_VERSION_SHORT
#define PELLARY_VERSION_SHORT "1.0"
#endif
#ifndef PELLARY_VERSION_BUILD
#define PELLARY_VERSION_BUILD "1"
#endif

struct State {
    std::mutex lock;
    std::map<std::string, std::string> values{
        {kBundleShortVersion, PELLARY_VERSION_SHORT},
        {kBundleVersion, PELLARY_VERSION_BUILD},
    };
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::optional<std::string> bundleInfoValue(const std::string& key) {
    std::lock_guard<std::mutex> guard(state().lock);
    auto found = state().values.find(key);
    if (found == state().values.end()) return std::nullopt;
    return found->second;
}

void setBundleInfoValue(const std::string& key, std::optional<std::string> value) {
    std::lock_guard<std::mutex> guard(state().lock);
    if (value) {
        state().values[key] = std::move(*value);
    } else {
        state().values.erase(key);
    }
}

}  // namespace Platform
