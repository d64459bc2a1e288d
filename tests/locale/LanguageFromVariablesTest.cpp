// The language chosen under the locale variables, through the real platform: how Linux and other
// POSIX systems tell programs the user's language.
#include "engine/Platform.h"
#include "engine/sdl/SdlPlatform.h"
#include "locale/LanguageManager.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

// What the app shows under the system's locale variables: the locale is the first non-empty of
// LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" (or no locale) mean English; otherwise the first
// entry of LANGUAGE decides when it is set, the locale when it is not.
TEST(Language, ChosenFromTheLocaleVariablesAsForMessages) {
    struct Case {
        testing_support::LocaleSetting locale; // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
        bool japanese;
    };
    const Case cases[] = {
        {{"ja_JP.UTF-8", nullptr, "en_US.UTF-8", nullptr}, true},
        {{"ja_JP.UTF-8", nullptr, nullptr, nullptr}, true},
        {{nullptr, "ja_JP.UTF-8", "en_US.UTF-8", nullptr}, true},
        {{nullptr, nullptr, "en_US.UTF-8", "ja:en"}, true},
        {{"C", nullptr, "ja_JP.UTF-8", nullptr}, false},
        {{nullptr, nullptr, "C", "ja"}, false},
        {{nullptr, nullptr, "ja_JP.UTF-8", nullptr}, true},
        {{nullptr, nullptr, "ja_JP.UTF-8", "en_GB:ja"}, false},
        {{"en_US.UTF-8", "ja_JP.UTF-8", nullptr, nullptr}, false},
        {{"", "", "ja_JP.UTF-8", ""}, true},
        {{nullptr, nullptr, "POSIX", "ja"}, false},
        {{nullptr, nullptr, nullptr, "ja"}, false},
        {{nullptr, nullptr, "fr_FR.UTF-8", nullptr}, false},
        {{nullptr, nullptr, nullptr, nullptr}, false},
    };
    engine::SdlPlatform platform;
    engine::Platform* const previous = engine::getPlatform();
    engine::setPlatform(&platform);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.describe());
        const testing_support::ScopedLocale locale(c.locale);
        LanguageManager::getInstance()->reload();
        EXPECT_EQ(LanguageManager::getInstance()->getText("えらんだソースコードを消しますか？",
                                                          "Delete the code you have chosen?"),
                  c.japanese ? "えらんだソースコードを消しますか？" : "Delete the code you have chosen?");
    }
    engine::setPlatform(previous);
    LanguageManager::getInstance()->reload();
}
