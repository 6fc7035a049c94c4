#pragma once
// Facts about the computer the application runs on. The folder layout names
// the per-computer backup folder after `name`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class KRMachine {
public:
    static KRMachine& Shared();

    // The host's name.
    std::string name() const;
    // The serial number as text, read into a 24-byte buffer (a longer one is
    // cut there); none when the system gives none.
    std::optional<std::string> serial() const;
    // The UTF-8 bytes of the serial number.
    std::optional<std::string> id() const { return serial(); }
    std::optional<std::array<uint8_t, 6>> hwAddress() const;
    std::string deviceUniqueID() const { return uniqueMacID(); }
    // The machine identifier as a GUID text; empty when unreadable.
    std::string uniqueMacID() const;

    static constexpr size_t kSerialBufferBytes = 24;

private:
    KRMachine() = default;
};
