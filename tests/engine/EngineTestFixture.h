/*
 * Each test gets a freshly reset shared director, a 1024 by 768 recording view and a running empty
 * scene. The writable path is pointed at a per-test temporary folder. Time advances only through
 * `step`, and input only through `touch` and `tap`, which go straight to the director's event
 * dispatcher. SetUp gives the view its frame and design size before attaching it, and sets the
 * content scale before the scene runs.
 */
#pragma once

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "support/FakeGraphicsBackend.h"
#include "support/RecordingRenderer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

// A director on a recording view of 1024 by 768 at content scale 2, with a running scene,
// stepped by hand at 60 frames per second.
class EngineTest : public ::testing::Test {
  protected:
    // Each `step` passes this to mainLoop, so step(60) advances one second of engine time.
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        director = engine::Director::getInstance();
        director->reset();
        engine::FileUtils::getInstance()->setWritablePath(dir.str());
        view = engine::createRef<testing_support::RecordingGLView>();
        view->setFrameSize(1024, 768);
        view->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(view);
        director->setContentScaleFactor(2.0f);
        scene = engine::Scene::create();
        director->runWithScene(scene);
    }

    // The director is one process-wide instance, so it is reset both before and after each test.
    void TearDown() override { director->reset(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            director->mainLoop(kFrame);
    }

    engine::EventDispatcher* dispatcher() const { return director->getEventDispatcher(); }
    void touch(engine::EventDispatcher::TouchPhase phase, engine::Vec2 at, int id = 0) {
        dispatcher()->dispatchTouch(phase, id, at);
    }
    // A tap is BEGAN then ENDED at the same point and id, with no MOVED phase between them.
    void tap(engine::Vec2 at, int id = 0) {
        touch(engine::EventDispatcher::TouchPhase::BEGAN, at, id);
        touch(engine::EventDispatcher::TouchPhase::ENDED, at, id);
    }

    // An image file of the given pixel size in the temporary folder; returns its full path.
    std::string image(const std::string& name, int w, int h) {
        // The name is joined by plain concatenation, which relies on dir.str() ending in a
        // separator.
        const std::string path = dir.str() + name;
        testing_support::FakeGraphicsBackend::writePngHeader(path, w, h);
        return path;
    }

    // `dir` is a member created with the fixture, so it exists before SetUp hands its path to
    // FileUtils.
    testing_support::TempDir dir;
    testing_support::FakeGraphicsBackend backend;
    engine::Director* director = nullptr;
    testing_support::RecordingGLView* view = nullptr;
    engine::Scene* scene = nullptr;
};
