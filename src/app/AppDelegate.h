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

    // Shared program files to take in once the browser shows (arguments starting with '-' are
    // left aside).
    void setFilesToOpen(const std::vector<std::string>& paths);

  private:
    std::vector<std::string> filesToOpen_;
};
