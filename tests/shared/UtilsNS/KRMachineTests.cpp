#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/Machine.h"
#include "shared/UtilsNS/KRMachine.h"

namespace {

class KRMachineTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::setMachineFilesRootForTesting(root.path().string()); }
    void TearDown() override { Platform::setMachineFilesRootForTesting(""); }
    void write(const std::string& path, const std::string& text) {
        const auto full = root.path() / path.substr(1);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
    TestSupport::TempDir root;
};

}  // namespace

TEST_F(KRMachineTest, SerialIsBoundedToItsBuffer) {
    KRMachine& machine = KRMachine::Shared();
    EXPECT_EQ(&machine, &KRMachine::Shared());
    EXPECT_FALSE(machine.serial());  // unreadable: none

    write("/sys/class/dmi/id/product_serial", "C02XK1ABJG5H\n");
    EXPECT_EQ(machine.serial(), "C02XK1ABJG5H");
    EXPECT_EQ(machine.id(), "C02XK1ABJG5H");

    const std::string longSerial(40, 'S');
    write("/sys/class/dmi/id/product_serial", longSerial);
    EXPECT_EQ(machine.serial(), std::string(24, 'S'));
    uint8_t small[4] = {0, 0, 0, 0xEE};
    EXPECT_EQ(Platform::machineGetSerial(small, 3), 3u);
    EXPECT_EQ(small[3], 0xEE);
    EXPECT_EQ(Platform::machineGetSerial(nullptr, 3), 0u);
}

TEST_F(KRMachineTest, IdentifierNameAndAddress) {
    EXPECT_EQ(KRMachine::Shared().uniqueMacID(), "");
    write("/etc/machine-id", "0a1b2c3d4e5f60718293a4b5c6d7e8f9\n");
    EXPECT_EQ(KRMachine::Shared().uniqueMacID(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(KRMachine::Shared().deviceUniqueID(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    write("/etc/machine-id", "not an id");
    EXPECT_EQ(KRMachine::Shared().uniqueMacID(), "");

    EXPECT_FALSE(KRMachine::Shared().name().empty());
    // A sandbox may have no network interface with an address; when there is
    // one, it is never all zero.
    if (auto address = KRMachine::Shared().hwAddress()) {
        EXPECT_NE(*address, (std::array<uint8_t, 6>{}));
    }
}
