/*
 * Keeps one process-wide language choice and the list of paths read from "file.csv", one per line.
 * getText and getResourcePath both rely on that choice, and reload refreshes both of them
 * together.
 */
#include "locale/LanguageManager.h"

#include "engine/FileUtils.h"

LanguageManager* LanguageManager::getInstance() {
    // Made on first use and never deleted, so it lives until the process ends.
    static LanguageManager* instance = new LanguageManager();
    return instance;
}

LanguageManager::LanguageManager() { reload(); }

void LanguageManager::reload() {
    // Any language other than Japanese counts as English.
    language = static_cast<int>(engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE
                                    ? engine::LanguageType::JAPANESE
                                    : engine::LanguageType::ENGLISH);
    // Cleared first, so a reload replaces the list rather than adding to it.
    englishFiles.clear();
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile("file.csv");
    // Lines end at the newline alone; a carriage return stays part of the entry.
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // A last line without a newline is still kept, while a final newline adds no empty entry
        // because the loop stops when start reaches the end.
        if (end == std::string::npos) {
            englishFiles.push_back(text.substr(start));
            break;
        }
        englishFiles.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string LanguageManager::getText(const std::string& japanese, const std::string& english) const {
    return language == static_cast<int>(engine::LanguageType::JAPANESE) ? japanese : english;
}

std::string LanguageManager::getResourcePath(const std::string& path) const {
    if (path.find("res/") == std::string::npos) return path;
    if (language == static_cast<int>(engine::LanguageType::JAPANESE)) return path;
    for (const std::string& entry : englishFiles)
        if (entry == path) return "res_en/" + path.substr(4);
    return path;
}
