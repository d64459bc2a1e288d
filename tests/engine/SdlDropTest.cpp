// Files dropped on the window, as SDL reports them, reach the engine as one event per drop.
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileDrop.h"
#include "engine/sdl/GLViewImpl.h"
#include "support/Harness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

SDL_Event dropEvent(Uint32 type, const char* file = nullptr) {
    SDL_Event event{};
    event.type = type;
    // SDL hands over a copy that the receiver frees.
    event.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
    return event;
}

class DropRecorder {
  public:
    DropRecorder() {
        listener = EventListenerCustom::create(kFilesDroppedEvent, [this](EventCustom* event) {
            drops.push_back(static_cast<const FilesDropped*>(event->getUserData())->paths);
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    ~DropRecorder() { Director::getInstance()->getEventDispatcher()->removeEventListener(listener); }
    DropRecorder(const DropRecorder&) = delete;
    DropRecorder& operator=(const DropRecorder&) = delete;

    EventListenerCustom* listener;
    std::vector<std::vector<std::string>> drops;
};

TEST(SdlDrop, TheFilesOfOneDropArriveTogetherWhenItCompletes) {
    Harness harness;
    DropRecorder recorder;
    GLViewImpl* view = harness.view();
    view->handleEvent(dropEvent(SDL_DROPBEGIN));
    view->handleEvent(dropEvent(SDL_DROPFILE, "/home/teacher/ひかる.kcards"));
    view->handleEvent(dropEvent(SDL_DROPFILE, "/home/teacher/Blink.kcards"));
    EXPECT_TRUE(recorder.drops.empty()) << "nothing before the drop is complete";
    EXPECT_TRUE(view->handleEvent(dropEvent(SDL_DROPCOMPLETE)));
    ASSERT_EQ(recorder.drops.size(), 1u);
    EXPECT_EQ(recorder.drops[0],
              (std::vector<std::string>{"/home/teacher/ひかる.kcards", "/home/teacher/Blink.kcards"}));

    // A system that announces no drop: each file on its own; text dropped is no file.
    view->handleEvent(dropEvent(SDL_DROPFILE, "/tmp/one.kcards"));
    view->handleEvent(dropEvent(SDL_DROPTEXT, "some text"));
    // A drop that brought nothing says nothing.
    view->handleEvent(dropEvent(SDL_DROPBEGIN));
    view->handleEvent(dropEvent(SDL_DROPCOMPLETE));
    ASSERT_EQ(recorder.drops.size(), 2u);
    EXPECT_EQ(recorder.drops[1], std::vector<std::string>{"/tmp/one.kcards"});
}

} // namespace
