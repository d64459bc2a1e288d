#pragma once

#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "save/SaveDataManager.h"
#include "support/TempDir.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline std::tm localTm(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// A field of cards that carry a name, so that files can be told apart. The name has a key of its
// own: a value is read only up to what a number card holds.
inline engine::ValueVector cardsNamed(const std::string& name, int count = 2) {
    engine::ValueVector cards;
    for (int i = 0; i < count; ++i)
        cards.emplace_back(engine::ValueMap{{"tab", engine::Value(i % 3)},
                                            {"index", engine::Value(i)},
                                            {"x", engine::Value(10 * i)},
                                            {"y", engine::Value(-40 - i)},
                                            {"zorder", engine::Value(i)},
                                            {"value", engine::Value(std::to_string(i))},
                                            {"name", engine::Value(name)}});
    return cards;
}

// Every test gets its own writable folder and a manager that has not loaded anything yet.
class SaveFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
    }

    void TearDown() override {
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        engine::FileUtils::getInstance()->setWritablePath("");
    }

    SaveDataManager* manager() { return SaveDataManager::getInstance(); }

    // As the next start of the application: the list is loaded from disk again.
    SaveDataManager* restart() {
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        return SaveDataManager::getInstance();
    }

    fs::path file(const std::string& relative) const { return temp.path() / relative; }

    std::string bytes(const std::string& relative) const {
        std::ifstream in(file(relative), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    void put(const std::string& relative, const std::string& content) const {
        fs::create_directories(file(relative).parent_path());
        std::ofstream(file(relative), std::ios::binary) << content;
    }

    engine::ValueMap listFile() const {
        return engine::FileUtils::getInstance()->getValueMapFromFile(file("savedatas/list.plist").string());
    }

    std::vector<int> listedIdentifiers() const {
        std::vector<int> ids;
        const engine::ValueMap list = listFile();
        const auto it = list.find("datas");
        if (it == list.end()) return ids;
        for (const engine::Value& v : it->second.asValueVector())
            ids.push_back(v.asValueMap().at("identifier").asInt());
        return ids;
    }

    std::vector<int> memoryIdentifiers() {
        std::vector<int> ids;
        for (int i = 0; i < manager()->getDataCount(); ++i)
            ids.push_back(manager()->getDataAt(i)->identifier);
        return ids;
    }

    // Stores a new program and keeps the record as the editor would.
    engine::RefPtr<SaveData> newProgram(const std::string& name) {
        engine::RefPtr<SaveData> data = SaveData::create();
        manager()->saveProgram(data, cardsNamed(name));
        return data;
    }

    testing_support::TempDir temp;
};
