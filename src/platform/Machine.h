#pragma once
// Facts about the computer: its host name, serial number, a hardware
// (network) address and a stable machine identifier. Linux keeps the serial
// number in /sys/class/dmi/id/product_serial (readable by root only on most
// systems: then there is none) and the identifier in /etc/machine-id.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// The host's name; empty when it cannot be read.
std::string machineHostName();

// Copies at most `capacity` bytes of the serial number's UTF-8 text into
// `buffer` and returns how many were copied (0 when there is none). A serial
// number longer than the buffer is cut, never written past it.
size_t machineGetSerial(uint8_t* buffer, size_t capacity);

// A 6-byte hardware address of a network interface other than loopback,
// the first in name order that is not all zero.
std::optional<std::array<uint8_t, 6>> machineGetHWAddress();

// The machine identifier as an upper-case GUID text; empty when unreadable.
std::string machinePlatformUUID();

// Tests point the file lookups into a folder of their own ("" restores the
// real root).
void setMachineFilesRootForTesting(const std::string& root);

}  // namespace Platform
