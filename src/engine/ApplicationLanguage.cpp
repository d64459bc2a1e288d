/*
 * Maps the platform's most preferred locale to a LanguageType by its language code. English is the
 * answer when there is no platform, no locale or an unlisted code.
 */
#include "engine/Application.h"

#include "engine/Platform.h"

#include <string>

namespace engine {

LanguageType Application::getCurrentLanguage() {
    Platform* platform = getPlatform();
    if (!platform) return LanguageType::ENGLISH;
    const std::vector<std::string> locales = platform->preferredLocales();
    if (locales.empty()) return LanguageType::ENGLISH;
    // The most preferred locale decides; only its language part counts.
    const std::string language = locales.front().substr(0, locales.front().find_first_of("_-.@"));
    static const struct {
        const char* code;
        LanguageType type;
    } table[] = {
        {"en", LanguageType::ENGLISH},   {"zh", LanguageType::CHINESE},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    // The match is exact and case-sensitive, so "EN" or "no" are not found and fall through to
    // English. Norwegian is matched only by "nb".
    for (const auto& entry : table)
        if (language == entry.code) return entry.type;
    return LanguageType::ENGLISH;
}

} // namespace engine
