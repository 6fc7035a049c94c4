// Cairo's text drawing loads fontconfig's configuration once per process and
// keeps it; releasing it after the last test keeps the leak checker's report
// to our own allocations.

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class FontCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new FontCleanup);

}  // namespace
