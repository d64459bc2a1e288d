#pragma once

#include <string>
#include <vector>

namespace engine {

enum class LanguageType {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
};

// What the application gives the engine: start-up and the lifecycle callbacks.
class ApplicationProtocol {
  public:
    virtual ~ApplicationProtocol() = default;
    // Once, after the platform is up and before the first frame: builds the view and the
    // first scene. False ends the run at once.
    virtual bool applicationDidFinishLaunching() = 0;
    // The window was minimised.
    virtual void applicationDidEnterBackground() = 0;
    // The window was restored.
    virtual void applicationWillEnterForeground() = 0;
    // Before the window is created.
    virtual void initGLContextAttrs() {}
    // Resource paths of pictures the first frame shows: they are read and decoded on another
    // thread while the window opens.
    virtual std::vector<std::string> picturesShownFirst() const { return {}; }
};

// The one application object; the app derives its delegate from it. The SDL backend runs it.
class Application : public ApplicationProtocol {
  public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The instance constructed last and still alive; null when there is none.
    static Application* getInstance();

    // Runs the main loop until the window is closed; the process exit code.
    int run();

    // Opens the address in the system browser; false when it could not be handed over.
    bool openURL(const std::string& url);

    // From the platform's preferred locales; English when there is no platform or no locale.
    static LanguageType getCurrentLanguage();
};

} // namespace engine
