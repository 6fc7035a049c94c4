#include "common/PellaryNS/Model/MWModel/Services/MWSectionColor.h"

#include <random>

const std::array<uint32_t, 15>& MWSectionColor::osColors() {
    // Yellow, orange, red chalk, red, tan, lemon, apple, green, teal, cyan,
    // blue, blue mist, silver, purple mist, purple.
    static const std::array<uint32_t, 15> colors = {0x69D8FF, 0x78B0F6, 0x7575BA, 0x9795EE, 0x99D1E8,
                                                    0x6FF9F5, 0x92E7AD, 0x97C9B7, 0xCABC4D, 0xAEBA91,
                                                    0xE4A88A, 0xD2BB9B, 0xAA9595, 0xB79CAB, 0xDE9EB4};
    return colors;
}

uint32_t MWSectionColor::getRandomOsColor() {
    // The distribution draws without modulo bias.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, osColors().size() - 1);
    return osColors()[pick(engine)];
}
