/*
 * Tests how the app's language follows the platform's preferred locales, and how LanguageManager
 * picks texts and redirects image paths listed in a file. FakePlatform supplies the locales. The
 * fixture points FileUtils' search paths at a temporary directory, writes file.csv there and
 * reloads the LanguageManager singleton. TearDown restores the saved search paths and reloads
 * again, so later tests do not see this test's list or locale.
 */
#include "engine/Application.h"
#include "engine/FileUtils.h"
#include "locale/LanguageManager.h"
#include "support/FakePlatform.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using engine::Application;
using engine::LanguageType;

TEST(Language, FromThePreferredLocale) {
    testing_support::FakePlatform platform;
    struct Case {
        std::vector<std::string> locales;
        LanguageType expected;
    };
    // Only the first locale decides: {"en_US", "ja_JP"} gives English. "C" and an empty list also
    // give English.
    const Case cases[] = {
        {{"ja_JP"}, LanguageType::JAPANESE},
        {{"ja"}, LanguageType::JAPANESE},
        {{"en_US", "ja_JP"}, LanguageType::ENGLISH},
        {{"fr_FR"}, LanguageType::FRENCH},
        {{"C"}, LanguageType::ENGLISH},
        {{}, LanguageType::ENGLISH},
    };
    for (const Case& c : cases) {
        platform.setLocales(c.locales);
        // The failure message shows the first locale, or nothing when the list is empty, so an
        // empty vector is never indexed.
        EXPECT_EQ(Application::getCurrentLanguage(), c.expected) << (c.locales.empty() ? "" : c.locales[0]);
    }
}

class LanguageManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The search paths are saved before they are replaced, so TearDown can put them back.
        saved = files->getSearchPaths();
        files->setSearchPaths({dir.str()});
    }
    void TearDown() override {
        files->setSearchPaths(saved);
        LanguageManager::getInstance()->reload();
    }
    void useLanguage(const char* locale, const std::string& csv) {
        platform.setLocales({locale});
        // The list is written in binary mode so its line ends reach the reader exactly as given
        // (see the carriage-return case), and only then is the manager reloaded.
        std::ofstream(dir.path() / "file.csv", std::ios::binary) << csv;
        LanguageManager::getInstance()->reload();
    }

    testing_support::TempDir dir;
    testing_support::FakePlatform platform;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> saved;
};

// Under Japanese, a path stays as it is even when the list names it.
TEST_F(LanguageManagerTest, JapaneseKeepsEveryPathAndPicksJapaneseTexts) {
    useLanguage("ja_JP", "res/r_play.png\n");
    LanguageManager* lm = LanguageManager::getInstance();
    EXPECT_EQ(lm->getResourcePath("res/r_play.png"), "res/r_play.png");
    EXPECT_EQ(lm->getText("えらんだソースコードを消しますか？", "Delete the code you have chosen?"),
              "えらんだソースコードを消しますか？");
}

TEST_F(LanguageManagerTest, EnglishAndOtherLanguagesRedirectListedImages) {
    for (const char* locale : {"en_GB", "fr_FR"}) {
        SCOPED_TRACE(locale);
        // On each pass the list is rewritten and the manager reloaded, so each locale starts from
        // the same list.
        useLanguage(locale, "res/r_play.png\nres/cards/basic/r_led1.png");
        LanguageManager* lm = LanguageManager::getInstance();
        // A listed path has its "res/" prefix turned into "res_en/". Unlisted images (r_record)
        // and paths outside res (the font) stay as they are.
        EXPECT_EQ(lm->getResourcePath("res/r_play.png"), "res_en/r_play.png");
        EXPECT_EQ(lm->getResourcePath("res/cards/basic/r_led1.png"), "res_en/cards/basic/r_led1.png");
        EXPECT_EQ(lm->getResourcePath("res/r_record.png"), "res/r_record.png");
        EXPECT_EQ(lm->getResourcePath("fonts/KestrelMono-1.2.ttf"), "fonts/KestrelMono-1.2.ttf");
        EXPECT_EQ(lm->getText("しっぱい", "Failed"), "Failed");
    }
}

TEST_F(LanguageManagerTest, ListFileLineEnds) {
    struct Case {
        const char* name;
        std::string csv;
        bool redirected;
    };
    // Only whole lines match. "\r" stays part of the entry, so "res/r_play.png\r" never matches
    // "res/r_play.png". Empty lines do not make the empty path redirect, as the check of
    // getResourcePath("") shows.
    const Case cases[] = {
        {"newlines", "res/a.png\nres/r_play.png\n", true},
        {"no final newline", "res/a.png\nres/r_play.png", true},
        {"carriage returns stay in the entry", "res/a.png\r\nres/r_play.png\r\n", false},
        {"empty lines match nothing", "\n\nres/x.png\n", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useLanguage("en_US", c.csv);
        EXPECT_EQ(LanguageManager::getInstance()->getResourcePath("res/r_play.png"),
                  c.redirected ? "res_en/r_play.png" : "res/r_play.png");
        EXPECT_EQ(LanguageManager::getInstance()->getResourcePath(""), "");
    }
}

// No file.csv is written into this test's new temporary directory, so under English nothing is
// redirected.
TEST_F(LanguageManagerTest, MissingListRedirectsNothing) {
    platform.setLocales({"en_US"});
    LanguageManager::getInstance()->reload();
    EXPECT_EQ(LanguageManager::getInstance()->getResourcePath("res/r_play.png"), "res/r_play.png");
}
