#pragma once

#include "engine/Platform.h"

struct SDL_Window;

namespace engine {

// The operating system as SDL sees it.
class SdlPlatform : public Platform {
  public:
    std::string writablePath() override;
    std::vector<std::string> preferredLocales() override;
    void showMessageBox(const std::string& text, const std::string& title) override;
    bool openURL(const std::string& url) override;
    float dpi() override;
    bool setClipboardText(const std::string& text) override;
    FontFile textFontFile() override;

    // The window that message boxes are modal to; null for none.
    void setWindow(SDL_Window* window) { window_ = window; }

  private:
    SDL_Window* window_ = nullptr;
};

} // namespace engine
