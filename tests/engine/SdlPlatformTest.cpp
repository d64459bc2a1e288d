#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/GLViewImpl.h"

#include "engine/Application.h"
#include "engine/sdl/FontResolver.h"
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

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(SdlPlatform, LocalesFromTheEnvironmentInOrder) {
    struct Case {
        const char* lang;
        const char* language;
        std::vector<std::string> expected;
        engine::LanguageType type;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", nullptr, {"ja_JP"}, engine::LanguageType::JAPANESE},
        {"en_US.UTF-8", "fr", {"en_US", "fr"}, engine::LanguageType::ENGLISH},
        {"fr", nullptr, {"fr"}, engine::LanguageType::FRENCH},
        {"de_DE@euro", "ja_JP:en", {"de_DE", "ja_JP", "en"}, engine::LanguageType::GERMAN},
    };
    engine::SdlPlatform platform;
    engine::Platform* const previous = engine::getPlatform();
    engine::setPlatform(&platform);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const ScopedEnv all("LC_ALL", nullptr);
        const ScopedEnv messages("LC_MESSAGES", nullptr);
        const ScopedEnv lang("LANG", c.lang);
        const ScopedEnv language("LANGUAGE", c.language);
        EXPECT_EQ(platform.preferredLocales(), c.expected);
        EXPECT_EQ(engine::Application::getCurrentLanguage(), c.type);
    }
    engine::setPlatform(previous);
}

TEST(SdlPlatform, WritablePathIsAPerUserFolderEndingWithSlash) {
    const testing_support::TempDir home;
    const ScopedEnv data("XDG_DATA_HOME", home.path().c_str());
    engine::SdlPlatform platform;
    const std::string path = platform.writablePath();
    EXPECT_EQ(path, home.str() + "Kestrel/KestrelCards/");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(SdlPlatform, DpiFallsBackWhenTheDisplayGivesNone) {
    engine::SdlPlatform platform;
    EXPECT_EQ(platform.dpi(), 96.0f); // video not started
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_GT(platform.dpi(), 0.0f); // the dummy driver reports none
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Every system font name the app asks for must draw both Latin and Japanese text.
TEST(FontResolver, SystemNamesResolveToAFontCoveringLatinAndJapanese) {
    ASSERT_EQ(TTF_Init(), 0);
    for (const char* name : {"", "Helvetica", "Arial", "HiraKakuProN-W6", "NoSuchFontAnywhere"}) {
        SCOPED_TRACE(name);
        const engine::FontResolver::Face face = engine::FontResolver::resolve(name);
        ASSERT_FALSE(face.path.empty());
        TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), 20, face.index);
        ASSERT_NE(font, nullptr) << TTF_GetError();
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
            if (entry.back() == '/') {
                std::filesystem::create_directories(path);
            } else {
                std::ofstream(path.string()) << "";
            }
        }
        EXPECT_EQ(engine::GLViewImpl::hasGraphicsDevice(root.str()), c.found);
    }
}
