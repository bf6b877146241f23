#pragma once
// A fresh engine with an empty live scene, and a temporary content folder for file tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/support/CoreWorld.h"

namespace tg::testing {

class CoreTest : public CoreWorld {
protected:
    void SetUp() override { StartEngine({.contentRoot = ContentRoot(), .quiet = true}); }
    virtual std::string ContentRoot() { return std::string(TG_SOURCE_DIR) + "/content"; }
};

// A content folder of its own under the build tree, removed afterwards.
class ContentTest : public CoreTest {
protected:
    std::string ContentRoot() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(TG_BINARY_DIR) / "test_content" / (std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        return root.string();
    }
    void TearDown() override {
        StopEngine();
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& text) {
        auto p = root / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::filesystem::path root;
};

} // namespace tg::testing
