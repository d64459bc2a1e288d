#include "app/AppDelegate.h"

#include "browser/BrowserSharing.h"
#include "browser/SaveScene.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"
#include "field/FieldScene.h"

using namespace engine;

namespace {

// The saved-program browser, alone in a new scene: the first scene, and where the editor returns.
Scene* createBrowserScene() {
    Scene* scene = Scene::create();
    if (SaveScene* browser = SaveScene::create()) scene->addChild(browser);
    return scene;
}

// The browser opens the editor and the editor returns to the browser; neither library can name
// the other's scene without a cycle, so the app joins them.
void linkScenes() {
    SaveScene::setEditorFactory([](SaveData* data) -> Node* { return FieldScene::create(data); });
    FieldScene::setBrowserFactory(createBrowserScene);
}

// F11 turns full screen on and off in every scene: asked after the scenes' own listeners.
void addFullScreenKey(Director* director) {
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [director](EventKeyboard::KeyCode code, Event*) {
        if (code != EventKeyboard::KeyCode::KEY_F11) return;
        if (GLView* view = director->getOpenGLView()) view->setFullScreen(!view->isFullScreen());
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
}

} // namespace

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    GLView::setGLContextAttrs(attrs);
}

std::vector<std::string> AppDelegate::picturesShownFirst() const {
    return SaveScene::picturesShownFirst();
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        // As large as the screen allows in the design's shape, up to the design size: a 768-pixel
        // laptop screen with its panel gets a window that fits whole.
        const Size design(1024, 768);
        const Size fitted = GLView::fitWindowSize(design, GLViewImpl::usableDisplaySize());
        auto* window = GLViewImpl::createWithRect("KestrelApps", Rect(Vec2::ZERO, design),
                                                  fitted.width / design.width, true);
        if (window == nullptr) return false;
        // Once framed by the window manager, the frame too must fit.
        window->fitToDisplay(design);
        // Not needed for the first frame: read once that is on screen.
        window->setIconAfterFirstFrame(
            FileUtils::getInstance()->fullPathForFilename("icon/kestrel-cards.png"));
        view = window;
        director->setOpenGLView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);
    // A window of another shape shows more of the scenes, not bars.
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXPAND);
    director->setContentScaleFactor(2.0f);
    linkScenes();
    addFullScreenKey(director);
    BrowserSharing::setFilesToOpen(filesToOpen_);
    director->runWithScene(createBrowserScene());
    return true;
}

void AppDelegate::setFilesToOpen(const std::vector<std::string>& paths) {
    filesToOpen_.clear();
    for (const std::string& path : paths)
        if (!path.empty() && path.front() != '-') filesToOpen_.push_back(path);
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director* director = Director::getInstance();
    director->startAnimation();
    EventCustom event("KESTREL_EVENT_ENTER_FORGROUND");
    director->getEventDispatcher()->dispatchEvent(&event);
}
