#pragma once
// The one cursor theme a test program's X windows may find (DMZ-White, which
// scripts/setup.sh installs), under the name "Themed": XCURSOR_PATH names a
// private folder that holds only it, so that a theme the desktop names which
// is not there leaves a window with no theme at all (not even the system's
// "default"). The desktop's choice of theme and size is left to the server's
// resources (Xcursor.theme, Xcursor.size). Register before the first test:
//   ::testing::AddGlobalTestEnvironment(new CursorTheme);
#include <cstdlib>
#include <filesystem>

#include "testing/private_dir.h"

namespace testsupport {

class CursorTheme : public PrivateDir {
public:
    // It names its shapes the X way (hand2, fd_double_arrow) and comes in 24,
    // 32 and 48 pixels.
    static constexpr const char* kInstalled = "/usr/share/icons/DMZ-White";

    CursorTheme() : PrivateDir("XCURSOR_PATH") {}
    void SetUp() override {
        PrivateDir::SetUp();
        unsetenv("XCURSOR_THEME");
        unsetenv("XCURSOR_SIZE");
        ASSERT_TRUE(std::filesystem::exists(kInstalled)) << "no cursor theme: run scripts/setup.sh";
        std::filesystem::create_directory_symlink(kInstalled,
                                                  std::filesystem::path(std::getenv("XCURSOR_PATH")) / "Themed");
    }
};

}  // namespace testsupport
