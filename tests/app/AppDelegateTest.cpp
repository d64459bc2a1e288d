// Start-up and lifecycle of the app on the headless backend.
#include "app/AppDelegate.h"

#include "browser/SaveItemView.h"
#include "browser/SaveScene.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"
#include "save/SaveDataManager.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

// The first scene reads the saved programs: never from the user's own folder.
class TemporaryWritableFolder {
  public:
    TemporaryWritableFolder() {
        FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
    }
    ~TemporaryWritableFolder() {
        SaveDataManager::destroyInstance();
        AutoreleasePool::getInstance()->clear();
        FileUtils::getInstance()->setWritablePath("");
    }
    testing_support::TempDir temp;
};

SaveScene* runningBrowser() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr || scene->getChildrenCount() != 1) return nullptr;
    return dynamic_cast<SaveScene*>(scene->getChildren().at(0));
}

TEST(AppDelegate, StartUpUsesAnExistingViewAndTheAppSettings) {
    TemporaryWritableFolder folder;
    Harness harness(1600, 900);
    GLView* view = harness.view();
    view->setDesignResolutionSize(800, 600, ResolutionPolicy::SHOW_ALL);
    Director* director = Director::getInstance();
    director->setContentScaleFactor(1.0f);
    director->setAnimationInterval(0.5f);
    director->setDisplayStats(true);

    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director->getOpenGLView(), view); // no second window
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1024, 768));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXPAND);
    EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
    EXPECT_EQ(director->getAnimationInterval(), 0.016666668f);
    EXPECT_FALSE(director->isDisplayStats());
    ASSERT_NE(director->getRunningScene(), nullptr);

    // The browser fills the whole 16:9 window with the theme blue: no bars.
    harness.step(1);
    for (const Vec2 pixel : {Vec2(1, 1), Vec2(100, 450), Vec2(1598, 898)}) {
        const Color4B seen = harness.framePixel(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
        EXPECT_EQ((std::vector<int>{seen.r, seen.g, seen.b}), (std::vector<int>{105, 208, 238}));
    }
}

// The app opens on the browser, which lists the programs already saved after the item for a
// new one.
TEST(AppDelegate, OpensOnTheSavedProgramBrowser) {
    TemporaryWritableFolder folder;
    RefPtr<SaveData> saved = SaveData::create();
    SaveDataManager::getInstance()->saveProgram(saved, ValueVector{});
    saved->title = "blink";
    SaveDataManager::getInstance()->writeList();
    SaveDataManager::destroyInstance();

    Harness harness;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    harness.step(1);
    SaveScene* browser = runningBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->visibleItems.size(), 2u);
    EXPECT_EQ(browser->visibleItems.at(0)->data, nullptr);
    EXPECT_EQ(browser->visibleItems.at(1)->titleLabel->getString(), "blink");
}

TEST(AppDelegate, ContextAttributesForTheWindow) {
    AppDelegate app;
    app.initGLContextAttrs();
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits,
                                attrs.depthBits, attrs.stencilBits}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

// Minimise and restore through the window's own events: animation stops, then restarts, and
// the foreground event goes out once per return, after animation is running again.
TEST(AppDelegate, ForegroundEventOncePerRestoreAfterAnimationRestarts) {
    TemporaryWritableFolder folder;
    Harness harness;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    harness.step(1);
    Director* director = Director::getInstance();
    std::vector<bool> animatingWhenHeard;
    director->getEventDispatcher()->addCustomEventListener(
        "KESTREL_EVENT_ENTER_FORGROUND",
        [&](EventCustom*) { animatingWhenHeard.push_back(director->isAnimating()); });

    GLViewImpl* view = harness.view();
    auto windowEvent = [view](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(view->getWindow());
        e.window.event = what;
        view->handleEvent(e);
    };
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(director->isAnimating());
    EXPECT_FALSE(director->needsRedraw()); // a minimised app draws nothing
    const unsigned frames = director->getTotalFrames();
    harness.step(3);
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_TRUE(animatingWhenHeard.empty());

    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(director->isAnimating());
    EXPECT_EQ(animatingWhenHeard, std::vector<bool>{true});
    windowEvent(SDL_WINDOWEVENT_RESTORED); // not minimised any more: no second event
    EXPECT_EQ(animatingWhenHeard.size(), 1u);

    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(animatingWhenHeard, (std::vector<bool>{true, true}));
}

} // namespace

// F11 turns full screen on and off over any scene, also while an edit box types.
TEST(AppDelegate, F11TogglesFullScreen) {
    TemporaryWritableFolder folder;
    Harness harness;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    harness.step(1);
    GLView* view = Director::getInstance()->getOpenGLView();
    ASSERT_FALSE(view->isFullScreen());
    harness.pressKey(EventKeyboard::KeyCode::KEY_F11);
    EXPECT_TRUE(view->isFullScreen());
    harness.pressKey(EventKeyboard::KeyCode::KEY_F11);
    EXPECT_FALSE(view->isFullScreen());
    harness.pressKey(EventKeyboard::KeyCode::KEY_F);
    EXPECT_FALSE(view->isFullScreen());
}
