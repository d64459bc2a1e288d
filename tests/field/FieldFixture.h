#pragma once

// The editor on the real engine, headless: its own writable folder, a board list without ports on
// loopback, frames stepped by a fixed time step and touches through the engine's dispatch.
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "field/BoardChooser.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"
#include "field/FieldView.h"
#include "field/Notices.h"
#include "field/NumberEntry.h"
#include "field/Palette.h"
#include "field/ProgramView.h"
#include "field/RunControls.h"
#include "field/SettingsBar.h"
#include "field/TargetChooser.h"
#include "field/TopBar.h"
#include "link/KestrelCardSerialManager.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"
#include "support/QuietRegistry.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace field_test {

using Clock = std::chrono::steady_clock;

using testing_support::quietRegistry;

// The catalogue entries the tests lay down.
constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kFull = static_cast<int>(CardSet::full);
constexpr int kLed1 = 0;    // basic: "LED 1"
constexpr int kLed0 = 1;    // basic: "LED 0"
constexpr int kWaitAny = 2; // full: a number card

class FieldFixture : public ::testing::Test {
  protected:
    FieldFixture() {
        platform.writable = temp.str();
        engine::FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
        DeviceManager::getInstance()->init();
        FieldScene::setBoardRegistry(quietRegistry());
    }

    ~FieldFixture() override {
        FieldScene::setBrowserFactory(nullptr);
        field = nullptr;
        engine::AutoreleasePool::getInstance()->clear();
        SaveDataManager::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath("");
        DeviceManager::getInstance()->init();
    }

    // Opens an editor for the record (a new program for null) as the running scene.
    FieldScene* open(SaveData* data = nullptr) {
        auto* scene = engine::Scene::create();
        field = FieldScene::create(data);
        scene->addChild(field);
        harness.runScene(scene);
        field->steadyNow = [this] { return now; };
        return field;
    }

    // The record of the open editor reopened in a new editor, as the browser would.
    FieldScene* reopen() {
        engine::RefPtr<SaveData> data(field->currentData);
        return open(data.get());
    }

    CardSprite* head(int row) const { return field->fieldView->rowHead(row); }

    // Where a node's anchor is on the screen.
    static engine::Vec2 world(const engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // A card's connection point (middle of its left edge) on the screen.
    static engine::Vec2 leftMiddle(const CardSprite* card) {
        return card->convertToWorldSpace(engine::Vec2(0, card->getContentSize().height / 2));
    }

    // The row head's connection point on the screen: 5 right of its left edge, halfway up.
    static engine::Vec2 headAnchor(const CardSprite* rowHead) {
        return rowHead->convertToWorldSpace(engine::Vec2(5, rowHead->getContentSize().height / 2));
    }

    // The card a row holds in the program, null for none; the row a card holds, -1 for none.
    CardSprite* cardOn(int row) const { return field->fieldView->cardOn(row); }
    int rowOf(const CardSprite* card) const { return field->fieldView->rowOf(card); }
    // A card's number changed in the program, as the number entry changes it.
    void setValue(CardSprite* card, const std::string& value) {
        field->showChange(field->program->setValue(field->fieldView->cardOf(card), value));
    }

    static engine::Size imageSize(const std::string& file) {
        engine::Sprite* sprite = engine::Sprite::create(file);
        EXPECT_NE(sprite, nullptr) << file;
        return sprite ? sprite->getContentSize() : engine::Size();
    }

    // Scrolls the field so that row `row` is at world y `y`.
    void showRowAt(int row, float y) {
        const engine::Vec2 offset = field->fieldView->scrollView->getOffset();
        field->fieldView->scrollView->setOffset(engine::Vec2(offset.x, offset.y + y - world(head(row)).y),
                                                false);
    }

    // Press, hold for `hold` seconds of engine time (the steady clock moves with it), then drag in
    // `steps` frames to `to` and release.
    void holdAndDrag(const engine::Vec2& from, const engine::Vec2& to, float hold, int steps = 8) {
        harness.touchBegan(from);
        pass(hold);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            harness.touchMoved(from + (to - from) * t);
            pass(testing_support::Harness::kFrame);
        }
        harness.touchEnded(to);
        pass(testing_support::Harness::kFrame);
    }

    // Engine time and the steady clock advance together.
    void pass(float seconds) {
        const int frames = static_cast<int>(std::ceil(seconds / testing_support::Harness::kFrame - 1e-4f));
        for (int i = 0; i < frames; ++i) {
            harness.step(1);
            now += std::chrono::microseconds(16667);
        }
    }

    // The first node below `root` (depth first, drawing order) that is a sprite of `file`.
    static engine::Sprite* findSprite(engine::Node* root, const std::string& file) {
        for (engine::Node* child : root->getChildren()) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
                const engine::Texture2D* texture = sprite->getTexture();
                if (texture && texture->getPath().ends_with(file)) return sprite;
            }
            if (engine::Sprite* found = findSprite(child, file)) return found;
        }
        return nullptr;
    }

    std::filesystem::path saved(const std::string& relative) const { return temp.path() / relative; }

    // The text the open editor's field would send, all of it.
    std::string program() const {
        ProgramGenerator generator(*field->program);
        generator.reset();
        std::string text;
        while (auto chunk = generator.next())
            text += chunk->text;
        return text;
    }

    testing_support::FakePlatform platform;
    testing_support::TempDir temp;
    testing_support::Harness harness;
    FieldScene* field = nullptr;
    Clock::time_point now = Clock::time_point(std::chrono::seconds(1000));
};

} // namespace field_test
