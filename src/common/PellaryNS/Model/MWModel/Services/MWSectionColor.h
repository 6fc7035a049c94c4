#pragma once
// The section colour palette as stored colours (0x00BBGGRR): what a new
// section gets when no colour is chosen for it.

#include <array>
#include <cstdint>

class MWSectionColor {
public:
    static const std::array<uint32_t, 15>& osColors();
    // One palette colour, each equally likely.
    static uint32_t getRandomOsColor();
};
