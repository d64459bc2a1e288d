#pragma once

#include "engine/Application.h"

#include <string>
#include <vector>

// Chooses between the Japanese and English member of a text pair, and redirects the images that
// have an English variant from "res/" to "res_en/".
class LanguageManager {
public:
    static LanguageManager* getInstance();

    std::string getText(const std::string& japanese, const std::string& english) const;
    std::string getResourcePath(const std::string& path) const;

    int getLanguage() const { return language; }

    // Reads the language and "file.csv" again (tests change both).
    void reload();

private:
    LanguageManager();

    int language = static_cast<int>(engine::LanguageType::ENGLISH);
    std::vector<std::string> englishFiles;
};
