// The application object's life and its main loop on SDL.
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Platform.h"
#include "engine/Scheduler.h"
#include "engine/sdl/GLViewImpl.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlGraphicsBackend.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/WindowSystemErrors.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace engine {
namespace {

Application* instance = nullptr;

// The longest the loop sleeps with nothing to draw; input and posted functions wake it sooner.
constexpr int kIdleWaitMs = 1000;

double seconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// How long an idle loop may sleep: until the frame someone asked for, at most the idle wait. A
// stopped director (the window minimised) draws no frame, due or not: it sleeps the whole wait.
int idleWaitMs(const Director* director) {
    const auto request = director->getRequestedFrameTime();
    if (!request || !director->isAnimating()) return kIdleWaitMs;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*request - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kIdleWaitMs));
}

} // namespace

Application::Application() {
    instance = this;
}

Application::~Application() {
    if (instance == this) instance = nullptr;
}

Application* Application::getInstance() {
    return instance;
}

bool Application::openURL(const std::string& url) {
    Platform* platform = getPlatform();
    return platform != nullptr && platform->openURL(url);
}

int Application::run() {
    // A desktop app: the screen saver may run, the compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "KestrelApps");
    // Windows: sharp on every monitor of whatever pixel density, the window sized in points and
    // drawn in pixels as elsewhere. Other systems ignore these.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
    ignoreWakeUpsToClosedWindows();
    // Meanwhile the video system starts and the window opens. A view made before (a test's) has
    // its backend already, which the other thread must not share SDL_ttf with.
    if (Director::getInstance()->getOpenGLView() == nullptr) {
        std::vector<std::string> pictures;
        for (const std::string& picture : picturesShownFirst())
            if (std::string full = FileUtils::getInstance()->fullPathForFilename(picture); !full.empty())
                pictures.push_back(std::move(full));
        SdlGraphicsBackend::prepare(std::move(pictures));
    }
    // SIGINT and SIGTERM arrive as SDL_QUIT: the loop ends the normal way.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SdlPlatform platform;
    Platform* const previousPlatform = getPlatform();
    setPlatform(&platform);
    auto audio = std::make_unique<SdlAudio>();
    Audio* const previousAudio = getAudio();
    setAudio(audio.get());

    // A function posted from another thread wakes the loop from its idle wait.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    Director* director = Director::getInstance();
    director->getScheduler()->setWakeUpHandler([wakeEvent] {
        if (wakeEvent == static_cast<Uint32>(-1)) return;
        SDL_Event event{};
        event.type = wakeEvent;
        SDL_PushEvent(&event);
    });

    initGLContextAttrs();
    int result = 0;
    auto* view =
        applicationDidFinishLaunching() ? dynamic_cast<GLViewImpl*>(director->getOpenGLView()) : nullptr;
    if (view == nullptr) {
        std::fprintf(stderr, "start-up failed: no window\n");
        result = 1;
    } else {
        platform.setWindow(view->getWindow());
        // For the start-up benchmark: stop once the first frame is on screen.
        const bool exitAfterFirstFrame = std::getenv("KESTREL_EXIT_AFTER_FIRST_FRAME") != nullptr;
        double last = seconds();
        bool resumed = true; // the first frame, or the first after an idle wait
        bool firstFrame = true;
        while (!view->windowShouldClose() && !director->isEnding()) {
            view->pollEvents();
            if (view->windowShouldClose() || director->isEnding()) break;
            const double interval = std::max(0.001f, director->getAnimationInterval());
            if (!director->needsRedraw()) {
                // Nothing moves: sleep until something happens instead of drawing again.
                SDL_WaitEventTimeout(nullptr, idleWaitMs(director));
                resumed = true;
                continue;
            }
            const double start = seconds();
            // After an idle wait time restarts: an action begun by this input starts at zero.
            const double dt = resumed ? interval : std::min(start - last, 0.25);
            resumed = false;
            last = start;
            director->mainLoop(static_cast<float>(dt));
            if (exitAfterFirstFrame) {
                // The steady clock at the frame, for the start-up comparison with a bare window.
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-frame %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                break;
            }
            if (std::exchange(firstFrame, false)) view->firstFrameShown();
            const double remaining = interval - (seconds() - start);
            if (remaining > 0.0005) SDL_Delay(static_cast<Uint32>(remaining * 1000.0));
        }
    }

    platform.setWindow(nullptr);
    director->reset();
    SdlGraphicsBackend::discardPrepared();
    setAudio(previousAudio);
    audio.reset(); // its device closes before SDL goes
    setPlatform(previousPlatform);
    SDL_Quit();
    return result;
}

} // namespace engine
