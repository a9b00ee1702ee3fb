// Helpers shared by the drawing tests: captured warnings and a scratch folder of resources.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/service/FileUtils.h"

namespace drawtest {

// Collects warnings while alive and forgets earlier once-only keys, so each test sees its own.
class WarningLog {
public:
    WarningLog() {
        engine::log::resetOnce();
        engine::log::setSink([this](std::string_view level, std::string_view message) {
            if (level == "warning") messages.emplace_back(message);
        });
    }
    ~WarningLog() { engine::log::setSink(nullptr); }
    // How many warnings mention `text`.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& m : messages)
            if (m.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> messages;
};

// A fresh folder that is the only resource search path while alive.
class ResourceFolder {
public:
    ResourceFolder() {
        static int serial = 0;
        path = std::filesystem::temp_directory_path() /
               ("ovantis-draw-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(path);
        engine::FileUtils::getInstance()->setSearchPaths({path.string(), OVANTIS_DRAW_TEST_DATA});
    }
    ~ResourceFolder() {
        // Tests without a frame loop drain what they autoreleased themselves.
        engine::AutoreleasePool::current().clear();
        engine::FileUtils::getInstance()->setSearchPaths({});
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void write(const std::string& name, const std::string& bytes) const {
        auto file = path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::filesystem::path path;
};

}  // namespace drawtest
