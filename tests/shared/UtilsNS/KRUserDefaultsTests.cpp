#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/BundleInfo.h"
#include "shared/UtilsNS/KRUserDefaults.h"

namespace fs = std::filesystem;

namespace {

// A settings class of every supported kind, keyed by the property name alone.
class PlainSettings : public KRUserDefaults {
public:
    PlainSettings() { init(); }
    std::optional<nlohmann::json::object_t> setupDefaults() const override {
        return nlohmann::json::object_t{{"answer", 42}};
    }
    KR_USER_DEFAULT(std::optional<std::string>, foo, foo, setFoo)
    KR_USER_DEFAULT(bool, flag, isFlagged, setFlagged)
    KR_USER_DEFAULT(int8_t, tiny, tiny, setTiny)
    KR_USER_DEFAULT(int16_t, small, small, setSmall)
    KR_USER_DEFAULT(int32_t, medium, medium, setMedium)
    KR_USER_DEFAULT(int64_t, large, large, setLarge)
    KR_USER_DEFAULT(uint32_t, answer, answer, setAnswer)
    KR_USER_DEFAULT(double, ratio, ratio, setRatio)
};

// The same, with keys prefixed by the program identifier.
class PrefixedSettings : public PlainSettings {
public:
    PrefixedSettings() { init(); }
    std::optional<std::string> transformKey(const std::string& name) const override { return name; }
};

// Settings in a file of the test's own, a known program identity, and the
// shared instances made afresh.
class KRUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setBundleIdentifier("com.marrowick.Pellary");
        Platform::setBundleInfoValue(Platform::kBundleVersion, "100");
        KRDefaultsStore::standard().setPathForTesting(file());
        KRUtilsNS_OSXUserDefaults::resetForTesting();
    }
    void TearDown() override {
        KRDefaultsStore::standard().setPathForTesting((dir / "unused.json").string());
        KRUtilsNS_OSXUserDefaults::resetForTesting();
        Platform::setBundleIdentifier("");
    }
    std::string file() const { return (dir / "config" / "defaults.json").string(); }
    nlohmann::json onDisk() const {
        const auto bytes = TestSupport::readFile(file());
        return nlohmann::json::parse(std::string(bytes.begin(), bytes.end()));
    }
    TestSupport::TempDir dir;
};

}  // namespace

TEST_F(KRUserDefaultsTest, KeysFollowTheClassAndAccessorNames) {
    PlainSettings plain;
    PrefixedSettings prefixed;
    EXPECT_EQ(plain.defaultsKeyForSelector("foo"), "foo");
    EXPECT_EQ(plain.defaultsKeyForSelector("setFoo"), "foo");
    EXPECT_EQ(prefixed.defaultsKeyForSelector("foo"), "com.marrowick.Pellary.foo");
    // A getter of another name maps to the same key as its setter.
    EXPECT_EQ(plain.defaultsKeyForSelector("isFlagged"), "flag");
    EXPECT_EQ(plain.defaultsKeyForSelector("setFlagged"), "flag");
    EXPECT_EQ(plain.defaultsKeyForSelector("flag"), "");

    plain.setFoo(std::string("bar"));
    prefixed.setFoo(std::string("baz"));
    EXPECT_EQ(onDisk()["foo"], "bar");
    EXPECT_EQ(onDisk()["com.marrowick.Pellary.foo"], "baz");
    // None removes the key.
    plain.setFoo(std::nullopt);
    EXPECT_FALSE(onDisk().contains("foo"));
    EXPECT_EQ(plain.foo(), std::nullopt);

    // Without an identifier the prefixed operations say "app", the keys of
    // the settings an empty text.
    Platform::setBundleIdentifier("");
    PrefixedSettings bare;
    EXPECT_EQ(bare.defaultsKeyForSelector("foo"), ".foo");
    EXPECT_EQ(KRUserDefaults::prefixedKey("foo"), "app.foo");
}

TEST_F(KRUserDefaultsTest, IntegersAreStoredUnsignedAndReadBackSigned) {
    PlainSettings s;
    EXPECT_EQ(s.small(), 0);  // never written
    EXPECT_FALSE(s.isFlagged());
    EXPECT_EQ(s.answer(), 42u);  // registered default

    s.setTiny(-1);
    s.setSmall(-2);
    s.setMedium(-1);
    s.setLarge(-5);
    s.setFlagged(true);
    s.setRatio(0.25);
    const nlohmann::json disk = onDisk();
    EXPECT_EQ(disk["tiny"].get<uint64_t>(), 255u);
    EXPECT_EQ(disk["small"].get<uint64_t>(), 65534u);
    EXPECT_EQ(disk["medium"].get<uint64_t>(), 4294967295u);
    EXPECT_EQ(disk["large"].get<uint64_t>(), 18446744073709551611u);
    EXPECT_FALSE(disk.contains("answer"));  // defaults are not stored

    // A new process reads the file again.
    KRDefaultsStore::standard().setPathForTesting(file());
    PlainSettings again;
    EXPECT_EQ(again.tiny(), -1);
    EXPECT_EQ(again.small(), -2);
    EXPECT_EQ(again.medium(), -1);
    EXPECT_EQ(again.large(), -5);
    EXPECT_TRUE(again.isFlagged());
    EXPECT_DOUBLE_EQ(again.ratio(), 0.25);
}

TEST_F(KRUserDefaultsTest, DamagedFileStartsOverWithDefaults) {
    fs::create_directories(dir / "config");
    TestSupport::writeFile(file(), {'{', 'x'});
    KRDefaultsStore::standard().setPathForTesting(file());
    PlainSettings s;
    EXPECT_EQ(s.answer(), 42u);
    s.setMedium(7);
    EXPECT_EQ(onDisk()["medium"], 7);
}

TEST_F(KRUserDefaultsTest, FirstStartMovesOldKeysAndWritesHttpDefaults) {
    KRDefaultsStore& store = KRDefaultsStore::standard();
    store.setObject("1.0", "KRMigration.AppVersion");
    store.setObject("2.0", "com.marrowick.Pellary..migration_version");
    store.setObject({{"k", 1}}, "com.marrowick.Pellary..launch_trace");
    store.setObject(30, "com.marrowick.Pellary.http_timeout");
    auto& settings = KRUtilsNS_OSXUserDefaults::Shared();
    // The doubled-dot key is moved last and wins.
    EXPECT_EQ(settings.migration_version(), "2.0");
    EXPECT_EQ(settings.launch_trace(), (nlohmann::json{{"k", 1}}));
    EXPECT_EQ(settings.http_testurl(), KRUtilsNS_OSXUserDefaults::kDefaultTestURL);
    EXPECT_EQ(settings.http_timeout(), 30u);  // a chosen value is kept
    const nlohmann::json disk = onDisk();
    EXPECT_FALSE(disk.contains("KRMigration.AppVersion"));
    EXPECT_FALSE(disk.contains("com.marrowick.Pellary..migration_version"));
    EXPECT_FALSE(disk.contains("com.marrowick.Pellary..launch_trace"));
    EXPECT_EQ(&settings, &KRUtilsNS_OSXUserDefaults::Shared());
}

TEST_F(KRUserDefaultsTest, HttpDefaultsKeptWithoutProgramIdentifier) {
    Platform::setBundleIdentifier("");
    KRUtilsNS_OSXUserDefaults::Shared().setHttp_timeout(3);
    KRUtilsNS_OSXUserDefaults::resetForTesting();
    EXPECT_EQ(KRUtilsNS_OSXUserDefaults::Shared().http_timeout(), 3u);
}

// A migration that fails is run again at the next start.
TEST_F(KRUserDefaultsTest, MigrationVersionStoredOnlyAfterSuccess) {
    KRMigration& migration = KRMigration::Shared();
    EXPECT_TRUE(migration.triggered());  // nothing stored yet
    EXPECT_THROW(
        migration.performAction([](const auto&, const auto&) { throw std::runtime_error("failed"); }),
        std::runtime_error);
    EXPECT_TRUE(migration.triggered());

    std::optional<std::string> seenPrevious;
    std::string seenCurrent;
    int calls = 0;
    const auto record = [&](const std::optional<std::string>& previous, const std::string& current) {
        ++calls;
        seenPrevious = previous;
        seenCurrent = current;
    };
    migration.performAction(record);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenPrevious, std::nullopt);
    EXPECT_EQ(seenCurrent, "100");
    EXPECT_FALSE(migration.triggered());
    migration.performAction(record);  // not triggered: nothing
    EXPECT_EQ(calls, 1);

    Platform::setBundleInfoValue(Platform::kBundleVersion, "101");
    EXPECT_TRUE(migration.triggered());
    migration.performAction(record);
    EXPECT_EQ(seenPrevious, "100");
    EXPECT_EQ(seenCurrent, "101");
}
