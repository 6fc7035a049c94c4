// Keychain items against a real secret service: the suite starts a private
// D-Bus session bus and gnome-keyring-daemon (unlocked with a test password,
// keyrings in a scratch folder) and stops both at its end. Where the two
// programs are missing or cannot start, the tests are skipped with the
// reason.

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Bundle.h"
#include "shared/UtilsNS/KRKeychainItem.h"

namespace fs = std::filesystem;

namespace {

struct TestKeyring {
    std::string skipReason;
    pid_t bus = -1;
    pid_t keyring = -1;
    fs::path folder;
};

TestKeyring& service() {
    static TestKeyring instance;
    return instance;
}

pid_t spawnKeyring(const fs::path& folder) {
    int input[2];
    if (::pipe(input) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], 0);
        ::close(input[0]);
        ::close(input[1]);
        const std::string home = folder.string();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
                 "--components=secrets", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // The daemon reads the password of the login keyring up to the end of
    // its input.
    const char password[] = "pellary-test";
    (void)!::write(input[1], password, sizeof password - 1);
    ::close(input[1]);
    return child;
}

bool nameHasOwner(const char* name) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    if (error) g_error_free(error);
    g_object_unref(bus);
    return owned;
}

class KRKeychainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestKeyring& s = service();
        s.folder = fs::temp_directory_path() / ("pellary-keyring-" + std::to_string(::getpid()));
        fs::create_directories(s.folder / "run");
        fs::permissions(s.folder / "run", fs::perms::owner_all);
        // A bus of our own, without service activation (a keyring started on
        // demand would be locked and take the name first): its address is
        // the first line of output, its process the second.
        const fs::path config = s.folder / "bus.conf";
        {
            std::FILE* out = std::fopen(config.c_str(), "w");
            if (out) {
                std::fputs(
                    "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                    out);
                std::fclose(out);
            }
        }
        const std::string command = "dbus-daemon --config-file=" + config.string() +
                                    " --fork --print-address=1 --print-pid=1 2>/dev/null";
        FILE* bus = ::popen(command.c_str(), "r");
        char address[512] = {}, pid[32] = {};
        if (!bus || !std::fgets(address, sizeof address, bus) || !std::fgets(pid, sizeof pid, bus)) {
            if (bus) ::pclose(bus);
            s.skipReason = "no D-Bus session bus could be started (dbus-daemon missing?)";
            return;
        }
        ::pclose(bus);
        std::string text = address;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        s.bus = static_cast<pid_t>(std::atol(pid));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
        s.keyring = spawnKeyring(s.folder);
        // Ready once the service answers with an unlocked default keyring
        // (bounded: a daemon that never comes up skips the suite).
        for (int attempt = 0; attempt < 100; ++attempt) {
            int status = 0;
            if (::waitpid(s.keyring, &status, WNOHANG) == s.keyring) {
                s.keyring = -1;
                break;
            }
            if (!nameHasOwner("org.freedesktop.secrets")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            GError* error = nullptr;
            SecretService* proxy = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
            bool ready = false;
            if (proxy) {
                GError* lookup = nullptr;
                SecretCollection* collection = secret_collection_for_alias_sync(
                    proxy, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &lookup);
                ready = collection && !secret_collection_get_locked(collection);
                if (collection) g_object_unref(collection);
                if (lookup) g_error_free(lookup);
                g_object_unref(proxy);
            }
            if (error) g_error_free(error);
            if (ready) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        s.skipReason = "gnome-keyring-daemon did not provide an unlocked secret service";
    }

    static void TearDownTestSuite() {
        TestKeyring& s = service();
        secret_service_disconnect();
        if (s.keyring > 0) {
            ::kill(s.keyring, SIGTERM);
            ::waitpid(s.keyring, nullptr, 0);
        }
        if (s.bus > 0) ::kill(s.bus, SIGTERM);
        std::error_code ignored;
        fs::remove_all(s.folder, ignored);
    }

    void SetUp() override {
        if (!service().skipReason.empty())
            GTEST_SKIP() << "secret service unavailable: " << service().skipReason;
        Platform::setBundleIdentifier("com.marrowick.Pellary");
    }
    void TearDown() override { Platform::setBundleIdentifier(""); }
};

}  // namespace

TEST_F(KRKeychainTest, GenericItemsAreWrittenFoundAndReset) {
    KRGenericKeychainItem item("storage.webdav", std::string("shared"), "WebDAV account", "ann", "s3cret");
    item.write();
    // Adding it again is refused: nothing is overwritten unnoticed.
    try {
        item.write();
        ADD_FAILURE() << "duplicate accepted";
    } catch (const KRKeychainException& e) {
        EXPECT_EQ(e.status(), KRKeychainException::kDuplicateItem);
    }
    KRGenericKeychainItem("storage.webdav", std::nullopt, "WebDAV account", "bob", "other").write();

    const auto found = KRGenericKeychainItem::itemForService("storage.webdav", std::nullopt, "ann");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->password(), "s3cret");
    EXPECT_EQ(found->label(), "WebDAV account");
    EXPECT_EQ(found->accessGroup(), "com.marrowick.Pellary.shared");
    const auto all = KRGenericKeychainItem::itemsForService("storage.webdav", std::nullopt);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
    EXPECT_FALSE(KRGenericKeychainItem::itemForService("storage.none", std::nullopt, "ann"));
    EXPECT_FALSE(KRGenericKeychainItem::itemsForService("storage.none", std::nullopt));
    EXPECT_THROW(KRGenericKeychainItem::itemForIdentifier("no-such-id"), KRKeychainException);

    item.reset();
    EXPECT_FALSE(KRGenericKeychainItem::itemForService("storage.webdav", std::nullopt, "ann"));
    try {
        item.reset();
        ADD_FAILURE() << "reset of a missing item passed";
    } catch (const KRKeychainException& e) {
        EXPECT_EQ(e.status(), KRKeychainException::kItemNotFound);
    }
    KRGenericKeychainItem("storage.webdav", std::nullopt, "", "bob", "").reset();
    // A required value missing.
    EXPECT_THROW(KRGenericKeychainItem("storage.webdav", std::nullopt, "", "carl", "x").write(),
                 KRKeychainException);
}

TEST_F(KRKeychainTest, GenericItemByIdentifier) {
    KRGenericKeychainItem item("storage.cloud", std::nullopt, "Cloud", "dora", "pw");
    item.setIdentifier("ID-1");
    item.write();
    const auto found = KRGenericKeychainItem::itemForIdentifier("ID-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->identifier(), "ID-1");
    EXPECT_EQ(found->account(), "dora");
    EXPECT_EQ(found->password(), "pw");
    found->reset();
}

TEST_F(KRKeychainTest, InternetItemsKeepTheOutsideForms) {
    KRInternetKeychainItem item("https", "dav.example.com", 0, std::string("/remote.php"), std::nullopt,
                                "DAV", "erin", "pa ss");
    EXPECT_EQ(item.protocol(), "https");
    EXPECT_EQ(item.port(), 0);
    item.write();
    EXPECT_THROW(item.write(), KRKeychainException);  // failures reach the caller

    // Found with port 0 as with 443: stored in the inside form.
    for (uint16_t port : {uint16_t(0), uint16_t(443)}) {
        const auto found = KRInternetKeychainItem::itemForProtocol(
            "https", "dav.example.com", port, std::string("/remote.php"), std::nullopt, "erin");
        ASSERT_TRUE(found) << port;
        EXPECT_EQ(found->protocol(), "https");
        EXPECT_EQ(found->port(), 0);
        EXPECT_EQ(found->password(), "pa ss");
    }
    const auto listed =
        KRInternetKeychainItem::itemsForProtocol("https", "dav.example.com", 0, std::nullopt, std::nullopt);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0]->password(), "");  // listed without passwords
    EXPECT_FALSE(
        KRInternetKeychainItem::itemsForProtocol("https", "nothing.example", 0, std::nullopt, std::nullopt));
    EXPECT_FALSE(KRInternetKeychainItem::itemForProtocol("http", "dav.example.com", 0, std::nullopt,
                                                         std::nullopt, "erin"));

    item.reset();
    EXPECT_FALSE(KRInternetKeychainItem::itemForProtocol("https", "dav.example.com", 0,
                                                         std::string("/remote.php"), std::nullopt, "erin"));
    EXPECT_NO_THROW(item.reset());  // nothing left to delete is no failure
}

TEST(KRKeychainItemTest, FormsAndDescriptions) {
    EXPECT_EQ(KRInternetKeychainItem::protocolIntWithProtocol("https"), "htps");
    EXPECT_EQ(KRInternetKeychainItem::protocolExtWithProtocol("htps"), "https");
    EXPECT_EQ(KRInternetKeychainItem::protocolExtWithProtocol("ftp"), "ftp");
    EXPECT_EQ(KRInternetKeychainItem::protocolIntWithProtocol1("http"), 1752462448u);
    EXPECT_EQ(KRInternetKeychainItem::protocolIntWithProtocol1("https"), 1752461427u);
    EXPECT_EQ(KRInternetKeychainItem::protocolIntWithProtocol1("ftp"), 0u);
    EXPECT_EQ(KRInternetKeychainItem::portIntWithProtocol("http", 0), 80);
    EXPECT_EQ(KRInternetKeychainItem::portIntWithProtocol("https", 8443), 8443);
    EXPECT_EQ(KRInternetKeychainItem::portExtWithProtocol("htps", 443), 0);
    EXPECT_EQ(KRInternetKeychainItem::portExtWithProtocol("http", 8080), 8080);
    // Built from the inside form: outside form kept.
    const KRInternetKeychainItem inside("htps", "h", 443, std::nullopt, std::nullopt, "L", "a", "pw");
    EXPECT_EQ(inside.protocol(), "https");
    EXPECT_EQ(inside.port(), 0);

    Platform::setBundleIdentifier("");
    const KRGenericKeychainItem generic("svc", std::string("grp"), "L", "acc", "TopSecret");
    EXPECT_EQ(generic.accessGroup(), "app.grp");
    EXPECT_EQ(KRGenericKeychainItem("svc", std::nullopt, "L", "acc", "x").accessGroup(), std::nullopt);
    EXPECT_EQ(generic.description(),
              "accessGroup: app.grp\nlabel: L\naccount: acc\nservice: svc\nidentifier: (null)");
    EXPECT_EQ(inside.description().find("pw"), std::string::npos);
    EXPECT_NE(inside.description().find("port: 0"), std::string::npos);

    const KRKeychainException missing(KRKeychainException::kItemNotFound);
    EXPECT_EQ(missing.status(), -25300);
    ASSERT_TRUE(missing.error());
    EXPECT_EQ(missing.error()->domain(), "com.marrowick");
    EXPECT_EQ(missing.error()->code(), -25300);
    EXPECT_EQ(missing.name(), "base");
    EXPECT_FALSE(KRKeychainException::errorWithStatus(0));
}
