#include "platform/Bundle.h"

#include <mutex>

namespace Platform {
namespace {

struct State {
    std::mutex lock;
    std::string identifier;
};

// Function-local so that static initialisers of other files may ask for it.
State& state() {
    static State s;
    return s;
}

}  // namespace

std::string bundleIdentifier() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().identifier;
}

void setBundleIdentifier(const std::string& identifier) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().identifier = identifier;
}

}  // namespace Platform
