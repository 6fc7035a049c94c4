#pragma once
// Helpers of the whole-store operation tests (copy, compaction, validation,
// repair, comparison): the native stores of the fixture corpus, stores opened
// from a scratch folder, and password contexts cheap enough for ASan.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"

namespace StoreOps {

namespace fs = std::filesystem;

using TestSupport::copyInto;
using TestSupport::nativeStores;
using TestSupport::openStore;

inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openFixture(const std::string& relative) {
    return openStore(TestSupport::fixture(relative));
}

// Names the cases of a suite over nativeStores().
inline constexpr TestSupport::FixtureTestName testName{};

// A new password context whose key is loaded. The spin count is far below
// OneNote's 100000, which would make each key derivation slow under ASan.
inline std::shared_ptr<Korvanth::MSONESTORE::SecurityContext> newContext(const std::string& password) {
    using namespace Korvanth::MSONESTORE;
    auto data = EncryptionData::Generate();
    data->encryptedKey.spinCount = 10;
    auto context = SecurityContext::Generate(password, data);
    if (!context->TestPassword(password))
        throw std::runtime_error("the generated context refuses its password");
    return context;
}

}  // namespace StoreOps
