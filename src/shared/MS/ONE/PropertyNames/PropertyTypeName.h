#pragma once
// Names of [MS-ONE] properties, keyed by a property's value number (the
// identifier with its type bits, as PropertyID::GetValue gives it).

#include <cstdint>
#include <string>

namespace Korvanth::MSONE {

// The object model's name of the property, for example
// "RgOutlineIndentDistance" for 0x1C001C12. A value number the table does not
// know gives its value as decimal text of the signed 32-bit integer
// (0x14001C99 gives "335551641").
std::string PropertyTypeName(int32_t valueNumber);

}  // namespace Korvanth::MSONE
