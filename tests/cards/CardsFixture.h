#pragma once

#include "locale/LanguageManager.h"
#include "cards/DeviceManager.h"
#include "engine/FileUtils.h"
#include "support/FakePlatform.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Puts the process-wide card state in a known place: jam, basic, and a language and "file.csv"
// of the test's choosing. Everything is put back afterwards for the next test.
class CardsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        savedSearchPaths = files->getSearchPaths();
        files->setSearchPaths({dir.str()});
        useLanguage("ja_JP", "");
        devices->target = static_cast<int>(Target::jam);
        devices->cardSet = static_cast<int>(CardSet::basic);
    }
    void TearDown() override {
        devices->init();
        files->setSearchPaths(savedSearchPaths);
        LanguageManager::getInstance()->reload();
    }

    void useLanguage(const char* locale, const std::string& fileCsv) {
        platform.setLocales({locale});
        std::ofstream(dir.path() / "file.csv", std::ios::binary) << fileCsv;
        LanguageManager::getInstance()->reload();
    }
    void useTarget(Target t) { devices->target = static_cast<int>(t); }

    testing_support::TempDir dir;
    testing_support::FakePlatform platform;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    DeviceManager* devices = DeviceManager::getInstance();
    std::vector<std::string> savedSearchPaths;
};
