#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/BundleInfo.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

using namespace UtilsNS;

namespace {

std::string base64url(const std::string& bytes) {
    std::string text = stringUsingBASE64(bytes);
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::string token(const std::string& claims) {
    return base64url("{\"alg\":\"none\"}") + "." + base64url(claims) + ".sig";
}

}  // namespace

TEST(KRStringPaths, ComponentRules) {
    const struct {
        std::string path, parent, name, nameNoExt, noExt;
    } cases[] = {
        {"/a/b", "/a", "b", "b", "/a/b"},
        {"/a", "/", "a", "a", "/a"},
        {"/", "/", "/", "/", "/"},
        {"name", "", "name", "name", "name"},
        {"/a/b/", "/a", "b", "b", "/a/b"},
        {"/x/f.tar.gz", "/x", "f.tar.gz", "f.tar", "/x/f.tar"},
        {"/x/.hidden", "/x", ".hidden", ".hidden", "/x/.hidden"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathParentDir(c.path), c.parent) << c.path;
        EXPECT_EQ(pathFileName(c.path), c.name) << c.path;
        EXPECT_EQ(pathFileNameNoExt(c.path), c.nameNoExt) << c.path;
        EXPECT_EQ(pathNoExt(c.path), c.noExt) << c.path;
    }
    EXPECT_EQ(pathParentName("/a/b/c"), "b");
    EXPECT_EQ(pathSlashTermd("/a"), "/a/");
    EXPECT_EQ(pathSlashTermd("/a/"), "/a/");
    EXPECT_EQ(pathNotSlashTermd("/a//"), "/a/");
    EXPECT_FALSE(pathIsSlashTermd(""));

    EXPECT_EQ(stringByAppendingPathComponents("/a", {"b", "/c/", "d"}), "/a/b/c/d");
    EXPECT_EQ(stringByAppendingPathComponents("/a", {}), "/a");
    EXPECT_EQ(stringByAppendingPathComponent("/", "x"), "/x");
    EXPECT_EQ(stringByAppendingPathComponent("", "x"), "x");
}

TEST(KRStringPaths, FolderPrefixIsOnComponentBoundary) {
    EXPECT_TRUE(pathIsInFolder("/nb", "/nb"));
    EXPECT_TRUE(pathIsInFolder("/nb/x", "/nb"));
    EXPECT_TRUE(pathIsInFolder("/nb/x", "/nb/"));
    EXPECT_FALSE(pathIsInFolder("/nb2", "/nb"));
    EXPECT_FALSE(pathIsInFolder("/nb2/x", "/nb/"));
    EXPECT_TRUE(pathIsInFolder("/anything", "/"));
    EXPECT_FALSE(pathIsInFolder("/a", ""));
}

TEST(KRStringPaths, RelativePaths) {
    EXPECT_EQ(stringWithPathRelativeTo("/a/b/c/d", "/a/b/x"), "../c/d");
    EXPECT_EQ(stringWithPathRelativeTo("/a", "/a/b/c"), "../..");
    EXPECT_EQ(stringWithPathRelativeTo("/a/b", "/a/b"), "");
    EXPECT_EQ(stringWithPathRelativeTo("/A/b", "/a"), "../A/b");
}

TEST(KRStringPaths, UniqueFileNameDigestsTheParent) {
    EXPECT_EQ(
        pathUniqueFileName("/Users/u/Notebook"), "Notebook__" + [] {
            std::string d = md5Hex("/Users/u");
            for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return d;
        }());
    // Non-ASCII parent: the digest covers as many UTF-8 bytes as the parent
    // has UTF-16 units ("/é" is 2 units, 3 bytes: "/" and the first byte).
    std::string cut = md5Hex(std::string("/\xC3", 2));
    for (char& c : cut) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(pathUniqueFileName("/\xC3\xA9/N"), "N__" + cut);
}

TEST(KRStringURLs, JoiningParentsAndHosts) {
    EXPECT_EQ(joinStrings("/", {"a", "", "b"}), "a//b");
    EXPECT_EQ(joinStrings(",", {}), "");
    EXPECT_EQ(joinStrings(",", {"x"}), "x");
    for (auto [base, component] : {std::pair{"h", "a"}, {"h/", "/a"}, {"h/", "a"}, {"h", "/a"}})
        EXPECT_EQ(stringByAppendingURLComponent(base, component), "h/a") << base << " + " << component;
    EXPECT_EQ(stringByAppendingURLComponent("h", "/"), "h");

    EXPECT_EQ(urlParentDir("https://host"), "https://host");
    EXPECT_EQ(urlParentDir("https://host/a/b"), "https://host/a");
    EXPECT_EQ(urlParentDir("https://host/a/"), "https://host/a");
    EXPECT_EQ(urlParentDir("/x"), "/");
    EXPECT_EQ(urlParentDir("plain"), "plain");
    EXPECT_EQ(parentURL("https://host/a/b"), "https://host/a");

    EXPECT_EQ(hostURL("https://host:8443/a/b"), "https://host:8443");
    EXPECT_EQ(hostURL("https://host/"), "https://host");
    EXPECT_EQ(hostURL("https://host/p?q=1"), "https://host/?q=1");
}

TEST(KRStringURLs, PercentEscapes) {
    EXPECT_EQ(stringByURLPercentEscapingUsingUTF8("a b&c=d/é?#%"), "a%20b&c=d/%C3%A9?%23%25");
    EXPECT_EQ(stringByURLPercentRemovingUsingUTF8("a%20b%C3%A9"), "a b\xC3\xA9");
    // Decomposed input comes back composed.
    EXPECT_EQ(stringByURLPercentRemovingUsingUTF8("e%CC%81"), "\xC3\xA9");
    for (const char* broken : {"%", "%2", "%zz", "%FF"})
        EXPECT_FALSE(stringByURLPercentRemovingUsingUTF8(broken));
}

TEST(KRStringText, NormalFormsAndPredicates) {
    const std::string composed = "\xC3\xA9", decomposed = "e\xCC\x81";
    EXPECT_EQ(normalizeByDefault(decomposed), composed);
    EXPECT_EQ(normalizeForFileSystem(composed), decomposed);
    EXPECT_EQ(normalizeForCoreData(composed), decomposed);
    EXPECT_TRUE(isNormalizedByDefault(composed));
    EXPECT_FALSE(isNormalizedForFileSystem(composed));
    EXPECT_TRUE(isNormalizedForCoreData(decomposed));

    EXPECT_TRUE(isEmpty("  \n"));
    EXPECT_TRUE(isEmpty(""));
    EXPECT_FALSE(isEmpty(" x "));
    EXPECT_EQ(upFirstLetter(""), "");
    EXPECT_EQ(upFirstLetter("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
    EXPECT_TRUE(
        isEqualToStringCaseInsensitive("Stra\xC3\x9F"
                                       "e",
                                       "STRASSE"));
    EXPECT_FALSE(isEqualToStringCaseInsensitive("a", "b"));

    EXPECT_EQ(hexValue("1F"), 31u);
    EXPECT_EQ(hexValue("  0x1f"), 31u);
    EXPECT_EQ(hexValue("zz"), 0u);
    EXPECT_EQ(hexValue("123456789"), UINT32_MAX);
    EXPECT_EQ(utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(stringByTrimmingTrailingCharactersInString("abc/\xC3\xA9/", "/\xC3\xA9"), "abc");
    EXPECT_EQ(stringByTrimmingWhitespace(" \n x y \t"), "x y");
}

TEST(KRStringText, SafeForRecordStores) {
    for (const char* safe : {"Notebook", "John's notes", "Ünïcödé", "a*b?c", "x\"y"})
        EXPECT_TRUE(isSafeForCoreData(safe)) << safe;
    for (const char* unsafe : {"back\\slash", "100%", "tab\there", "\xFF\xFE"})
        EXPECT_FALSE(isSafeForCoreData(unsafe)) << unsafe;
}

TEST(KRStringText, LinksAndAddresses) {
    for (const char* url :
         {"https://example.com", "http://example.com/a?b=c", "www.example.com", "example.org/path",
          "https://localhost:8080/x", "mailto:a@b.com", "file:///tmp/x"})
        EXPECT_TRUE(isValidURL(url)) << url;
    for (const char* url : {"", "not a url", "https://", "example", "http://exa mple.com", "a.b.c.1"})
        EXPECT_FALSE(isValidURL(url)) << url;

    for (const char* mail : {"a@b.co", "first.last@sub.example.org", "\"quoted name\"@example.com",
                             "x@[192.168.0.1]", "UPPER@EXAMPLE.COM"})
        EXPECT_TRUE(isValidEmail(mail)) << mail;
    for (const char* mail : {"", "a@b", "a@@b.com", "a b@c.com", ".a@b.com", "a@b..com", "x@[300.1.1.1]"})
        EXPECT_FALSE(isValidEmail(mail)) << mail;
    EXPECT_FALSE(isValidEmail(std::string(300, 'a') + "@b.com"));
}

TEST(KRStringText, TemplatesAndIdentifiers) {
    EXPECT_EQ(expandWithValues("$(a)-$(b)-$(a)-$(c)", {{"a", "1"}, {"b", "$(a)"}}), "1-$(a)-1-$(c)");
    EXPECT_EQ(expandWithValues("$(b)", {{"b", "$(c)"}, {"c", "x"}}), "x");

    EXPECT_EQ(copyXX("a\xC3\xA9").utf8(), "a\xC3\xA9");
    const auto ex = extendedGuid("{00112233-4455-6677-8899-aabbccddeeff}, 9");
    EXPECT_EQ(ex.N(), 9u);
    EXPECT_EQ(ex.ID(), Korvanth::UUID::Parse("00112233-4455-6677-8899-aabbccddeeff"));
    EXPECT_TRUE(extendedGuid("nonsense").IsNULL());

    const std::string guid = newGuidString();
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(KRStringJWT, ClaimsAreDecodedWithoutVerification) {
    EXPECT_THROW(decodeJWTUnverified("a.b"), KRException);
    EXPECT_THROW(decodeJWTUnverified("a.b.c.d"), KRException);
    try {
        decodeJWTUnverified("only-one");
        FAIL();
    } catch (const KRException& e) {
        EXPECT_EQ(e.reason(), "Invalid id_token. Not enough parts  (Required 3 parts)");
    }
    try {
        decodeJWTUnverified("x.a*b.y");
        FAIL();
    } catch (const KRException& e) {
        EXPECT_EQ(e.reason(), "Invalid id_token claims part. Failed to decode base64");
    }

    // Claims whose base64url text holds "-" and "_".
    std::string t;
    for (std::string pad; t.find_first_of("-_") == std::string::npos; pad += "x")
        t = token("{\"exp\":1714558830,\"n\":\"" + pad + "?>?>?>~~~\"}");
    ASSERT_NE(t.find_first_of("-_"), std::string::npos) << t;
    const auto decoded = decodeJWTUnverified(t);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)["exp"], 1714558830);

    EXPECT_EQ(expireDateOfJWT(t), KRDate(std::chrono::seconds(1714558830)));
    EXPECT_TRUE(isJWTExpired(t, KRDate(std::chrono::seconds(1714558831))));
    EXPECT_FALSE(isJWTExpired(t, KRDate(std::chrono::seconds(1714558829))));

    const std::string notJson = token("not json");
    EXPECT_FALSE(decodeJWTUnverified(notJson));
    EXPECT_FALSE(expireDateOfJWT(notJson));
    EXPECT_TRUE(isJWTExpired(notJson));
    EXPECT_FALSE(expireDateOfJWT(token("{\"exp\":\"soon\"}")));
    // Deep nesting is refused before the reader recurses into it.
    EXPECT_FALSE(decodeJWTUnverified(token(std::string(10000, '[') + std::string(10000, ']'))));
    EXPECT_THROW(decodeJWTUnverified(std::string(70000, 'a')), KRException);
}

TEST(KRStringData, Base64PemAndVectors) {
    EXPECT_EQ(stringUsingBASE64("abc"), "YWJj");
    EXPECT_EQ(stringUsingBASE64("ab"), "YWI=");
    EXPECT_EQ(newUsingBASE64String("YWI="), "ab");
    EXPECT_EQ(newUsingBASE64String(""), "");
    for (const char* bad : {"YWI", "YW=I", "YW\nI=", "Y*I="}) EXPECT_FALSE(newUsingBASE64String(bad)) << bad;
    EXPECT_EQ(stringUsingUTF8("ok"), "ok");
    EXPECT_FALSE(stringUsingUTF8("\xC3"));

    TestSupport::TempDir dir;
    const auto write = [&](const char* name, const std::string& text) {
        const auto path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const auto unix = write("k.pem", "\n-----BEGIN KEY-----\nYWJj\nZGVm\n-----END KEY-----\n\n");
    EXPECT_EQ(pemStringFromFileAtPath(unix), "YWJjZGVm");
    EXPECT_EQ(dataWithPEMFileAtPath(unix), "abcdef");
    // Carriage returns stay in the body, which is then no valid Base64.
    const auto dos = write("d.pem", "-----BEGIN KEY-----\r\nYWJj\r\n-----END KEY-----\r\n");
    EXPECT_EQ(pemStringFromFileAtPath(dos), "YWJj\r");
    EXPECT_FALSE(dataWithPEMFileAtPath(dos));
    EXPECT_THROW(pemStringFromFileAtPath((dir.path() / "missing.pem").string()), KRException);

    std::vector<uint8_t> bytes{1, 2};
    BVector8FromNSData(std::string("\x03\x04\x05", 3), bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(NSDataFromBVector8(bytes), bytes);
}

TEST(KRStringMisc, TimestampsRegexLanguageAndHooks) {
    const std::string now = timestampNow();
    EXPECT_TRUE(std::regex_match(now, timestampRE())) << now;
    EXPECT_TRUE(timestampFromString(now));
    EXPECT_FALSE(timestampFromString("2024-05-01 10:20:30"));

    const auto re = KRRegex::newWithPattern("a.b");
    ASSERT_TRUE(re);
    const auto matches = re->matchesInString(
        "\xC3\xA9"
        "a\nb axb");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].location, 1u);
    EXPECT_EQ(matches[0].text, "a\nb");
    EXPECT_EQ(re->firstMatchInString("zzz"), std::nullopt);
    EXPECT_FALSE(KRRegex::newWithPattern("(unclosed"));

    EXPECT_FALSE(currentLanguage().empty());
    int value = 0;
    EXPECT_EQ(&setUp(value, [](int& v) { v = 4; }), &value);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(verify(7, nullptr, "m"), 7);
    EXPECT_TRUE(DebugNSAssert(true));
}

TEST(KRStringMisc, SharedFoldersUnderXdgData) {
    TestSupport::TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    Platform::setBundleInfoValue(Platform::kBundleApplicationGroup, "group.test");
    KRUrl::resetForTesting();

    const std::string container = (dir.path() / "group.test").string();
    EXPECT_EQ(KRUrl::toAppGroupsContainer(), container);
    EXPECT_EQ(KRUrl::toAppGroupLibrary(), container + "/Library");
    EXPECT_EQ(KRUrl::toImportFolder(), container + "/Library/Inbox");
    EXPECT_TRUE(std::filesystem::is_directory(container + "/Library/Inbox"));
    EXPECT_EQ(KRUrl::toAppGroupPDFImportFolder(), container + "/Library/Inbox/PDF");
    EXPECT_FALSE(std::filesystem::exists(container + "/Library/Inbox/PDF"));

    Platform::setBundleInfoValue(Platform::kBundleApplicationGroup, std::nullopt);
    EXPECT_EQ(KRUrl::toAppGroupsContainer(), (dir.path() / "app").string());
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    KRUrl::resetForTesting();
}
