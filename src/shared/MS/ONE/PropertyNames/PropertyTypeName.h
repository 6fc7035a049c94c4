#pragma once
// Names of [MS-ONE] properties, keyed by a property's value number (the
// identifier with its type bits, as PropertyID::GetValue gives it).

#include <cstdint>
#include <string>

namespace Korvanth::MSONE {

// The name a property is known by in the object model: 0x1C001C12 is
// "RgOutlineIndentDistance". Numbers missing from the table are named by
// their own value, written as a signed decimal number (0x14001C99 becomes
// "335551641"), so every property still gets a stable name.
std::string PropertyTypeName(int32_t valueNumber);

}  // namespace Korvanth::MSONE
