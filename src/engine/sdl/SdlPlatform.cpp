#include "engine/sdl/SdlPlatform.h"

#include "engine/LocaleVariables.h"
#include "engine/sdl/FontResolver.h"

#include <SDL.h>
#include <optional>

namespace engine {

std::string SdlPlatform::writablePath() {
    char* raw = SDL_GetPrefPath("Kestrel", "KestrelCards");
    if (raw == nullptr) return {};
    std::string path(raw);
    SDL_free(raw);
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::vector<std::string> SdlPlatform::preferredLocales() {
    // Where the locale variables are set they decide, as for the messages of every other
    // program; SDL reads LANG before LANGUAGE and knows neither LC_ALL nor LC_MESSAGES.
    if (std::optional<std::vector<std::string>> fromVariables = LocaleVariables::fromEnvironment())
        return *fromVariables;
    std::vector<std::string> result;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) return result;
    for (const SDL_Locale* l = locales; l->language != nullptr; ++l) {
        std::string name(l->language);
        if (l->country != nullptr && *l->country != '\0') name += std::string("_") + l->country;
        result.push_back(std::move(name));
    }
    SDL_free(locales);
    return result;
}

void SdlPlatform::showMessageBox(const std::string& text, const std::string& title) {
    // Parented to the window, so the box is modal to it; returns when closed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), window_);
}

bool SdlPlatform::openURL(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

bool SdlPlatform::setClipboardText(const std::string& text) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

float SdlPlatform::dpi() {
    float ddpi = 0.0f;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 &&
        ddpi > 0.0f) {
        return ddpi;
    }
    return 96.0f;
}

FontFile SdlPlatform::textFontFile() {
    const FontResolver::Face face = FontResolver::resolve("");
    return FontFile{face.path, face.index};
}

} // namespace engine
