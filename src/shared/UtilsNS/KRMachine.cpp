#include "shared/UtilsNS/KRMachine.h"

#include "platform/Machine.h"

KRMachine& KRMachine::Shared() {
    static KRMachine machine;
    return machine;
}

std::string KRMachine::name() const {
    return Platform::machineHostName();
}

std::optional<std::string> KRMachine::serial() const {
    uint8_t buffer[kSerialBufferBytes];
    const size_t count = Platform::machineGetSerial(buffer, sizeof buffer);
    if (count == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buffer), count);
}

std::optional<std::array<uint8_t, 6>> KRMachine::hwAddress() const {
    return Platform::machineGetHWAddress();
}

std::string KRMachine::uniqueMacID() const {
    return Platform::machinePlatformUUID();
}
