#pragma once

#include "engine/Application.h"

// Connects the app to the engine: the window, frame rate, design resolution and first scene,
// and the background/foreground lifecycle.
class AppDelegate : public engine::Application {
  public:
    AppDelegate() = default;
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;
    std::vector<std::string> picturesShownFirst() const override;
};
