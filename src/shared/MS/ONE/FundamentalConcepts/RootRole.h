#pragma once
// The root roles an object space's tree can hang from.

#include <cstdint>

namespace Korvanth::MSONE {

enum class RootRole : uint32_t {
    Content = 1,
    MetaData = 2,
    VersionMetaData = 4,
};

}  // namespace Korvanth::MSONE
