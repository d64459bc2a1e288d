#include "app/AppDelegate.h"

#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/GLView.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"

using namespace engine;

namespace {

const Color4B kThemeBlue{105, 208, 238, 255};

// The saved-program browser takes this place once it exists.
Scene* createFirstScene() {
    Scene* scene = Scene::create();
    const Size size = Director::getInstance()->getVisibleSize();
    scene->addChild(LayerColor::create(kThemeBlue, size.width, size.height));
    return scene;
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

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        view = GLViewImpl::createWithRect("KestrelApps", Rect(0, 0, 1024, 768), 1.0f, true);
        if (view == nullptr) return false;
        director->setOpenGLView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
    director->setContentScaleFactor(2.0f);
    director->runWithScene(createFirstScene());
    return true;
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
