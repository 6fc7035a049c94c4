#include <gtest/gtest.h>

#include "TestSupport.h"
#include "shared/UtilsNS/KRSandbox.h"
#include "shared/UtilsNS/MWPathConst.h"

TEST(KRSandboxTest, EveryRequestIsGranted) {
    KRSandbox& sandbox = KRSandbox::Shared();
    EXPECT_EQ(&sandbox, &KRSandbox::Shared());
    std::optional<std::string> resolved;
    EXPECT_FALSE(sandbox.requestPermissionsToURL("", &resolved));
    // Inside the home folder: granted, nothing handed back.
    EXPECT_TRUE(sandbox.requestPermissionsToURL("file://" + MWPathConst::toData() + "/Notes", &resolved));
    EXPECT_FALSE(resolved);
    EXPECT_TRUE(sandbox.requestPermissionsToURL("file:///srv/notebooks/", &resolved));
    EXPECT_EQ(resolved, "file:///srv/notebooks");
    sandbox.storeBookmarkForURL("file:///srv/notebooks/");
    EXPECT_FALSE(KRBundle::isSandboxed());
}

TEST(KRBundleTest, ProjectNamesAndImages) {
    struct Case {
        const char* project;
        std::optional<std::string> bundle;
    };
    const Case cases[] = {
        {"UtilsNS_OSX", "Utils"}, {"Render_osx", "Render"}, {"Shell_OSX", "Shell"}, {"Plain", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(KRBundle::bundleNameFromProjectName(c.project), c.bundle) << c.project;

    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "icon.png", {'p'});
    TestSupport::writeFile(dir / "icon@2x.png", {'p'});
    EXPECT_EQ(KRBundle::pathForImageWithName(dir.path().string(), "icon", 1.0), (dir / "icon.png").string());
    EXPECT_EQ(KRBundle::pathForImageWithName(dir.path().string(), "icon", 2.0),
              (dir / "icon@2x.png").string());
    EXPECT_EQ(KRBundle::pathForImageWithName(dir.path().string(), "icon", 3.0),
              (dir / "icon@2x.png").string());
    EXPECT_FALSE(KRBundle::pathForImageWithName(dir.path().string(), "none"));
}

TEST(KRCharacterSetTest, MembersInOrder) {
    EXPECT_EQ(KRCharacterSetString([](char16_t c) { return c == u'b' || c == u'a' || c == u'\u0416'; }),
              "ab\u0416");
}
