#pragma once

#include "engine/Types.h"

#include <functional>

namespace engine {
class Label;
class Layer;
class Sprite;
} // namespace engine

// The bar at the foot of the editor that slides up and down by its settings button: the board
// selector lives in it (BoardChooser), with the version, the maker's page and the button that
// shows the program as text.
class SettingsBar {
  public:
    // Closed, only the top 4 of the bar's body and the settings button show.
    static constexpr float kShownWhenClosed = 4;

    // The bar and its body, `height` high right of the palette; the board selector goes on it
    // next, then `addControls`.
    SettingsBar(const engine::Size& designSize, float paletteWidth, float height);
    SettingsBar(const SettingsBar&) = delete;
    SettingsBar& operator=(const SettingsBar&) = delete;

    // The copyright link, the version, the settings button and the program-text button, over
    // what is on the bar already; the bar closed.
    void addControls();

    void showSettingsBar();
    void hideSettingsBar();

    // The program-text button.
    std::function<void()> onProgramText;

    engine::Layer* settingsBar = nullptr;
    engine::Layer* barBody = nullptr;
    engine::Sprite* settingsBack = nullptr;
    engine::Sprite* settingsButton = nullptr;
    engine::Label* copyright = nullptr;
    engine::Sprite* programViewPlate = nullptr;
    engine::Sprite* programViewButton = nullptr;
    bool settingsBarOpen = false;

  private:
    engine::Size designSize_;
    float height_;
};
