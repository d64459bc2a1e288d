#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The user's languages as POSIX programs read them for their messages. The locale is the first
// non-empty of LC_ALL, LC_MESSAGES and LANG; none, "C" or "POSIX" is the untranslated locale,
// whose messages are English. Otherwise LANGUAGE, a list separated by colons, comes before the
// locale when it is set.
class LocaleVariables {
  public:
    using Lookup = std::function<const char*(const char* name)>;

    // Most preferred first, as "ja_JP" or "fr" (codeset and modifier dropped); "en" for the
    // untranslated locale. Nothing when none of the four variables is set: the system's own
    // settings decide then.
    static std::optional<std::vector<std::string>> preferredLocales(const Lookup& lookup);
    // The same from this process's environment, on systems that keep the language there;
    // nothing on those that keep it in their settings alone.
    static std::optional<std::vector<std::string>> fromEnvironment();
};

} // namespace engine
