#include "platform/Machine.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace Platform {
namespace {

std::mutex& rootLock() {
    static std::mutex lock;
    return lock;
}
std::string& rootPath() {
    static std::string root;
    return root;
}

// The first line of a small system file, blanks trimmed; these files are a
// few bytes, so reading stops after a bounded amount.
std::string readFact(const char* path) {
    std::string full;
    {
        std::lock_guard<std::mutex> guard(rootLock());
        full = rootPath() + path;
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::string();
    std::string line(256, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<size_t>(in.gcount()));
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
    return line.substr(start);
}

}  // namespace

std::string machineHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

size_t machineGetSerial(uint8_t* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    const std::string serial = readFact("/sys/class/dmi/id/product_serial");
    const size_t count = std::min(serial.size(), capacity);
    std::memcpy(buffer, serial.data(), count);
    return count;
}

std::optional<std::array<uint8_t, 6>> machineGetHWAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::map<std::string, std::array<uint8_t, 6>> found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) continue;
        std::array<uint8_t, 6> address;
        std::memcpy(address.data(), link->sll_addr, 6);
        if (address == std::array<uint8_t, 6>{}) continue;
        found.emplace(entry->ifa_name, address);
    }
    freeifaddrs(list);
    if (found.empty()) return std::nullopt;
    return found.begin()->second;
}

std::string machinePlatformUUID() {
    std::string id = readFact("/etc/machine-id");
    if (id.size() != 32 || !std::all_of(id.begin(), id.end(), ::isxdigit)) return std::string();
    std::transform(id.begin(), id.end(), id.begin(), ::toupper);
    return id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4) + "-" +
           id.substr(20);
}

void setMachineFilesRootForTesting(const std::string& root) {
    std::lock_guard<std::mutex> guard(rootLock());
    rootPath() = root;
}

}  // namespace Platform
