#pragma once
// A fresh temporary folder named by an environment variable (HOME,
// XDG_DATA_HOME) for a whole test program: set before the first test, so code
// that fixes its folders at first use sees it, and removed at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class PrivateDir : public ::testing::Environment {
public:
    explicit PrivateDir(const char* variable) : variable_(variable) {}
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "pemrix-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv(variable_, dir_.c_str(), 1);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

private:
    const char* variable_;
    std::string dir_;
};

}  // namespace testsupport
