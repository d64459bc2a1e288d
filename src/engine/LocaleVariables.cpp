/*
 * Builds the list of preferred languages from the standard locale environment variables, read
 * through an injected lookup. The first non-empty of LC_ALL, LC_MESSAGES and LANG is the locale.
 * An unset, C or POSIX locale gives just English. Otherwise the colon-separated LANGUAGE entries
 * come first, then the locale, with codesets dropped and duplicates kept once.
 */
#include "engine/LocaleVariables.h"

#include <algorithm>

namespace engine {
namespace {

std::string valueOf(const LocaleVariables::Lookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value != nullptr ? std::string(value) : std::string();
}

// "ja_JP.UTF-8" and "de_DE@euro" name the languages "ja_JP" and "de_DE".
std::string withoutCodeset(const std::string& locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

void appendOnce(std::vector<std::string>& locales, const std::string& locale) {
    if (!locale.empty() && std::find(locales.begin(), locales.end(), locale) == locales.end())
        locales.push_back(locale);
}

} // namespace

std::optional<std::vector<std::string>> LocaleVariables::preferredLocales(const Lookup& lookup) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = valueOf(lookup, name);
        if (!locale.empty()) break;
    }
    const std::string language = valueOf(lookup, "LANGUAGE");
    if (locale.empty() && language.empty()) return std::nullopt;
    // Programs show their messages untranslated in this locale, whatever LANGUAGE asks for.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
        return std::vector<std::string>{"en"};
    }
    std::vector<std::string> locales;
    // Using <= and the clamp of npos to size also catches the last entry. LANGUAGE "fr::de_DE"
    // with LANG "de_DE.UTF-8" gives fr and de_DE: the empty entry and the repeat are skipped.
    for (std::size_t start = 0; start <= language.size();) {
        const std::size_t end = std::min(language.find(':', start), language.size());
        appendOnce(locales, withoutCodeset(language.substr(start, end - start)));
        start = end + 1;
    }
    appendOnce(locales, withoutCodeset(locale));
    return locales;
}

} // namespace engine
