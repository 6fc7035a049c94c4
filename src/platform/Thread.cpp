#include "platform/Thread.h"

#include <pthread.h>
#include <unistd.h>

namespace Platform {
namespace {

// The kernel's limit without the terminating zero.
constexpr size_t kKernelNameBytes = 15;

thread_local std::string tFullName;

// Cut at a UTF-8 character boundary so the kernel never gets half a
// character.
std::string kernelName(const std::string& name) {
    if (name.size() <= kKernelNameBytes) return name;
    size_t cut = kKernelNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

}  // namespace

void setCurrentThreadName(const std::string& name) {
    tFullName = name;
    // Only a diagnostic aid for debuggers and `top`; failure changes nothing
    // for our own logs.
    (void)pthread_setname_np(pthread_self(), kernelName(name).c_str());
}

std::string currentThreadName() {
    return tFullName;
}

bool isMainThread() {
    return gettid() == getpid();
}

unsigned long currentThreadNumber() {
    return static_cast<unsigned long>(pthread_self());
}

}  // namespace Platform
