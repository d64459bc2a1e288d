/*
 * Tests the SDL platform layer, the system font lookup and the graphics device check. The locale
 * test runs a table of environment settings through one `SdlPlatform` and compares the ordered
 * list `preferredLocales()` returns for each. The writable path and DPI tests check the per-user
 * folder under `XDG_DATA_HOME` and the fallback value before and after video starts. The font
 * tests open each resolved face with SDL_ttf and check its glyphs and weight. The device test
 * builds fake device nodes under a temporary root and passes that root to `hasGraphicsDevice`.
 */
#include "engine/sdl/SdlPlatform.h"

#include "engine/Application.h"
#include "engine/sdl/FontResolver.h"
#include "engine/sdl/GLViewImpl.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::ScopedEnv;

// The locale variables, read the way programs choose the language of their messages: the first
// entry of LANGUAGE leads, then the rest of it, then the locale itself.
TEST(SdlPlatform, LocalesFromTheEnvironmentInOrder) {
    struct Case {
        testing_support::LocaleSetting locale; // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
        std::vector<std::string> expected;
    };
    // Encoding and modifier are dropped and LANGUAGE entries come before the locale: "de_DE@euro"
    // with "ja_JP:en" gives ja_JP, en, de_DE. Empty LANGUAGE entries are skipped, empty variables
    // count as unset, and a "C" or "POSIX" locale gives only "en", even when LANGUAGE is set.
    const Case cases[] = {
        {{nullptr, nullptr, "ja_JP.UTF-8", nullptr}, {"ja_JP"}},
        {{nullptr, nullptr, "en_US.UTF-8", "fr"}, {"fr", "en_US"}},
        {{nullptr, nullptr, "de_DE@euro", "ja_JP:en"}, {"ja_JP", "en", "de_DE"}},
        {{"ja_JP.UTF-8", "fr_FR", "en_US.UTF-8", nullptr}, {"ja_JP"}},
        {{nullptr, "fr_FR.UTF-8", "en_US.UTF-8", ":ja::"}, {"ja", "fr_FR"}},
        {{"C", nullptr, "ja_JP.UTF-8", "ja"}, {"en"}},
        {{nullptr, nullptr, "POSIX", nullptr}, {"en"}},
        {{"", "", "ja_JP.eucJP", ""}, {"ja_JP"}},
    };
    // One platform serves every case, so the test relies on `preferredLocales()` reading the
    // environment on each call.
    engine::SdlPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.describe());
        const testing_support::ScopedLocale locale(c.locale);
        EXPECT_EQ(platform.preferredLocales(), c.expected);
    }
}

TEST(SdlPlatform, WritablePathIsAPerUserFolderEndingWithSlash) {
    const testing_support::TempDir home;
    // Pointing the data home at a fresh folder keeps the test from creating folders in the real
    // home.
    const ScopedEnv data("XDG_DATA_HOME", home.path().c_str());
    engine::SdlPlatform platform;
    const std::string path = platform.writablePath();
    EXPECT_EQ(path, home.str() + "Kestrel/KestrelCards/");
    // Getting the path also creates the folder.
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(SdlPlatform, DpiFallsBackWhenTheDisplayGivesNone) {
    engine::SdlPlatform platform;
    EXPECT_EQ(platform.dpi(), 96.0f); // video not started
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The dummy driver reports no DPI, yet the result stays positive.
    EXPECT_GT(platform.dpi(), 0.0f); // the dummy driver reports none
    // Shutting video down again leaves later tests without a started subsystem.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Every system font name the app asks for must draw both Latin and Japanese text.
TEST(FontResolver, SystemNamesResolveToAFontCoveringLatinAndJapanese) {
    ASSERT_EQ(TTF_Init(), 0);
    // The empty name and an unknown name must still give a usable face.
    for (const char* name : {"", "Helvetica", "Arial", "HiraKakuProN-W6", "NoSuchFontAnywhere"}) {
        SCOPED_TRACE(name);
        const engine::FontResolver::Face face = engine::FontResolver::resolve(name);
        ASSERT_FALSE(face.path.empty());
        // `face.index` picks one face inside a font collection file.
        TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), 20, face.index);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        // These are Latin letters, a digit, hiragana, katakana, a kanji and the long vowel mark.
        for (Uint32 c : {U'A', U'g', U'7', U'あ', U'カ', U'字', U'ー'}) {
            EXPECT_NE(TTF_GlyphIsProvided32(font, c), 0) << "U+" << std::hex << c;
        }
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

TEST(FontResolver, WeightInTheNameGivesABolderFace) {
    const auto regular = engine::FontResolver::resolve("Helvetica");
    const auto bold = engine::FontResolver::resolve("HiraKakuProN-W6");
    // A heavier face is either flagged bold or found in a different file.
    EXPECT_TRUE(bold.bold || bold.path != regular.path);
    EXPECT_FALSE(regular.bold);
    EXPECT_EQ(engine::FontResolver::resolve("Helvetica"), regular); // cached, stable
}

} // namespace

// Where no graphics card is present the window draws with SDL's software renderer.
TEST(GraphicsDevice, FoundByItsDeviceNodes) {
    struct Case {
        const char* what;
        std::vector<std::string> entries; // made under the root; a trailing '/' makes a folder
        bool found;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false},
        {"an empty dri folder", {"dri/"}, false},
        {"only a by-path folder", {"dri/", "dri/by-path/"}, false},
        {"a render node", {"dri/", "dri/renderD128"}, true},
        {"a card node", {"dri/", "dri/card0"}, true},
        {"the NVIDIA driver", {"nvidia0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempDir root;
        for (const std::string& entry : c.entries) {
            const std::filesystem::path path = std::filesystem::path(root.str()) / entry;
            // A trailing slash makes a folder, anything else an empty file.
            if (entry.back() == '/') {
                std::filesystem::create_directories(path);
            } else {
                std::ofstream(path.string()) << "";
            }
        }
        // The root is a parameter, so the check can look at this temporary tree instead of the
        // real device folder.
        EXPECT_EQ(engine::GLViewImpl::hasGraphicsDevice(root.str()), c.found);
    }
}
