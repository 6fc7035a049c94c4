#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/utils/EncryptionException.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const char kProtected[] = "onenote/interop-testsuites/Resources/Encryption.one";

String pathText(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

std::shared_ptr<StreamOS> openStore(const fs::path& p) {
    auto store = std::make_shared<StreamOS>();
    store->Open(pathText(p), FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
    return store;
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

uint32_t getU32(const Bytes& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Offsets of the file node headers with this ID, Size and BaseType 0. The
// files are small and the pattern is 27 bits wide, so nothing else matches.
std::vector<size_t> nodeHeaders(const Bytes& bytes, uint32_t id, uint32_t size) {
    std::vector<size_t> found;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        const uint32_t v = getU32(bytes, at);
        if ((v & 0x3FF) == id && (v >> 10 & 0x1FFF) == size && (v >> 27 & 0xF) == 0) found.push_back(at);
    }
    return found;
}

// The protected fixture with each of its descriptor blocks replaced by
// `block` (shorter than OneNote's, the rest of the old block left in place).
fs::path withDescriptor(const TestSupport::TempDir& dir, const Bytes& block) {
    Bytes bytes = TestSupport::readFile(TestSupport::fixture(kProtected));
    const Bytes magic(block.begin(), block.begin() + 8);
    int replaced = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), magic.begin(), magic.end())) != bytes.end();) {
        const size_t old = 32 + getU32(bytes, static_cast<size_t>(at - bytes.begin()) + 20);
        if (block.size() > old) throw std::logic_error("the new descriptor is longer than OneNote's");
        at = std::copy(block.begin(), block.end(), at);
        ++replaced;
    }
    if (replaced == 0) throw std::logic_error("no descriptor in the fixture");
    const fs::path path = dir / "Protected.one";
    TestSupport::writeFile(path, bytes);
    return path;
}

fs::path patchedNodes(const TestSupport::TempDir& dir, uint32_t id, uint32_t size, uint32_t newId) {
    Bytes bytes = TestSupport::readFile(TestSupport::fixture(kProtected));
    const auto found = nodeHeaders(bytes, id, size);
    if (found.empty()) throw std::logic_error("no such node in the fixture");
    for (size_t at : found) {
        const uint32_t v = (getU32(bytes, at) & ~0x3FFu) | newId;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    const fs::path path = dir / "Patched.one";
    TestSupport::writeFile(path, bytes);
    return path;
}

TEST(ProtectedStores, SectionWrittenByOneNote) {
    auto store = openStore(TestSupport::fixture(kProtected));
    EXPECT_TRUE(encrypted(*store));
    const auto data = encryption_data(*store);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->keyData.keyBits, 256u);
    EXPECT_EQ(data->keyData.cipherAlgorithm, "AES");
    EXPECT_EQ(data->keyData.cipherChaining, "ChainingModeCBC");
    EXPECT_EQ(data->keyData.hashAlgorithm, "SHA512");
    EXPECT_EQ(data->keyData.saltValue, "moYGVD40MrY37Kcu0ULkUA==");
    EXPECT_EQ(data->encryptedKey.spinCount, 100000u);
    EXPECT_EQ(data->encryptedKey.saltValue, "2cAze5QNO4b7RoF17fEMnw==");
    EXPECT_EQ(data->encryptedKey.encryptedVerifierHashInput, "xmeFJSeMGdZ1WzZ5lbqMsA==");
    EXPECT_EQ(data->encryptedKey.encryptedKeyValue, "EkbjUWylousgVEjChA0Z2EzoJKPvlCBkdlhr5i48bo4=");

    // Without a password: the context, still locked.
    const auto context = security_context_create(*store, String());
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->HasKey());
    EXPECT_TRUE(*context->GetEncryptionData() == *data);

    // The password is not known: whatever is tried is refused (one try, as
    // each costs the full 100000 spins).
    EXPECT_THROW(security_context_create(*store, String(L"Pa$$w0rd")), WrongPasswordError);
}

TEST(ProtectedStores, UnprotectedSections) {
    for (const char* name : {"onenote/interop-testsuites/Resources/OneWithFileData.one",
                             "onenote/interop-testsuites/Resources/OneWithoutFileData.one"}) {
        auto store = openStore(TestSupport::fixture(name));
        EXPECT_FALSE(encrypted(*store)) << name;
        EXPECT_FALSE(encryption_data(*store)) << name;
        EXPECT_FALSE(security_context_create(*store, String())) << name;
        EXPECT_FALSE(security_context_create(*store, String(L"password"))) << name;
        EXPECT_FALSE(security_context_create(pathText(TestSupport::fixture(name)), String(L"password")))
            << name;
    }
}

// A real store carrying a descriptor made here, so that the password is known.
TEST(ProtectedStores, RightAndWrongPassword) {
    auto data = EncryptionData::Generate();
    data->encryptedKey.spinCount = 5;
    SecurityContext::Generate("gr\xC3\xBCn", data);
    TestSupport::TempDir dir;
    const String path = pathText(withDescriptor(dir, encryption_data_serialize(*data)));

    const auto context = security_context_create(path, String(L"gr\u00FCn"));
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->HasKey());
    EXPECT_TRUE(*context->GetEncryptionData() == *data);

    EXPECT_THROW(security_context_create(path, String(L"Gr\u00FCn")), WrongPasswordError);
    // A text UTF-8 cannot hold is not taken for the empty password.
    EXPECT_THROW(security_context_create(path, String(std::wstring(1, wchar_t(0xD800)))), WrongPasswordError);
    auto store = openStore(path.utf8());
    EXPECT_TRUE(encrypted(*store));
}

TEST(ProtectedStores, DamagedDescriptorIsAnError) {
    auto data = EncryptionData::Generate();
    data->encryptedKey.spinCount = 5;
    SecurityContext::Generate("pw", data);
    Bytes block = encryption_data_serialize(*data);
    block[block.size() - 1] ^= 0xFF;  // the footer
    TestSupport::TempDir dir;
    auto store = openStore(withDescriptor(dir, block));
    EXPECT_THROW(encryption_data(*store), encryption_exception);
}

TEST(ProtectedStores, MalformedStructure) {
    TestSupport::TempDir dir;
    {
        // The ObjectSpaceManifestRootFND (0x004) made into a node of no known type.
        auto store = openStore(patchedNodes(dir, 0x004, 24, 0x3FE));
        EXPECT_FALSE(security_context_create(*store, String(L"pw")));
        EXPECT_EQ(messageOf([&] { encryption_data(*store); }), "Root Object Space was not found");
        EXPECT_EQ(messageOf([&] { encrypted(*store); }), "Root Object Space was not found");
    }
    {
        // The RevisionManifestListStartFND (0x014) likewise.
        auto store = openStore(patchedNodes(dir, 0x014, 28, 0x3FE));
        EXPECT_EQ(messageOf([&] { encryption_data(*store); }),
                  "The first file node in RevisionManifestList should be RevisionManifestListStartFND");
    }
}

}  // namespace
