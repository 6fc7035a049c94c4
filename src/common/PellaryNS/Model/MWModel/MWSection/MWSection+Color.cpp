// The section's colour as the interface shows it. The file stores it as
// 0x00BBGGRR (red in the low byte); the interface works with 0xRRGGBB and
// "#RRGGBB".

#include <cctype>
#include <cstdio>

#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace {

uint32_t swapRedBlue(uint32_t value) {
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

}  // namespace

std::optional<uint32_t> MWSection::color() const {
    const uint32_t stored = KRColor();
    if (stored == 0) return std::nullopt;
    return swapRedBlue(stored & 0xFFFFFFu);
}

std::optional<std::string> MWSection::colorHex() const {
    const auto rgb = color();
    if (!rgb) return std::nullopt;
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(*rgb));
    return std::string(text);
}

bool MWSection::setColorHex(const std::optional<std::string>& hex) {
    if (!hex) {
        setKRColor(0);
        return true;
    }
    std::string digits = *hex;
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    bool valid = digits.size() == 6;
    uint32_t rgb = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            valid = false;
            break;
        }
        rgb = (rgb << 4) | static_cast<uint32_t>(std::stoul(std::string(1, c), nullptr, 16));
    }
    if (!valid) {
        MWModelLog(2, "MWSection.setColorHex: not a colour: \"" + *hex + "\"");
        return false;
    }
    setKRColor(swapRedBlue(rgb));
    return true;
}
