#pragma once

// The real editor for a new program on the headless engine, its files in a temporary folder:
// shared by the palette, row-editing and number-entry tests.
#include "cards/DeviceManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Value.h"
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
#include "save/SaveDataManager.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"
#include "support/TempDir.h"
#include "widgets/Theme.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace editing_test {

using namespace engine;

constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kFull = static_cast<int>(CardSet::full);
// A row head holding a card is tinted with the theme blue.
constexpr Color3B kOccupied = theme::kBlue;

class EditingTest : public ::testing::Test {
  protected:
    EditingTest() {
        platform.writable = dir.str();
        FileUtils::getInstance()->setWritablePath(dir.str());
        SaveDataManager::destroyInstance();
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
        DeviceManager::getInstance()->cardSet = kBasic;
        scene = Scene::create();
        field = FieldScene::create(nullptr);
        // Taps are timed by this clock alone: frames pass, the clock stands still.
        field->steadyNow = [this] { return clockNow; };
        scene->addChild(field);
        harness.runScene(scene);
    }

    ~EditingTest() override {
        harness.step();
        SaveDataManager::destroyInstance();
        FileUtils::getInstance()->setWritablePath("");
    }

    CardSprite* head(int row) const { return field->fieldView->rowHead(row); }
    CardSprite* cardOn(int row) const { return field->fieldView->cardOn(row); }
    int rowOf(const CardSprite* card) const { return field->fieldView->rowOf(card); }
    // A card's number changed in the program, as the number entry changes it.
    void setValue(CardSprite* card, const std::string& value) {
        field->showChange(field->program->setValue(field->fieldView->cardOf(card), value));
    }

    // A point of a field card (or row head) in world space.
    Vec2 world(const Node* node, const Vec2& point) const { return node->convertToWorldSpace(point); }
    Vec2 worldCentre(const Node* node) const {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // A card of (index, tab) snapped onto the row head of `row`, as a drop or a restore leaves it.
    CardSprite* putOnRow(int index, int tab, int row) {
        const Vec2 at(field->program->snappedPosition(program::CardKind{tab, index}, row).x,
                      field->program->snappedPosition(program::CardKind{tab, index}, row).y);
        CardSprite* card = field->fieldView->placeCard(index, tab, at, 255);
        field->fieldView->connectWhereItLies(card);
        EXPECT_EQ(cardOn(row), card);
        return card;
    }

    // The stored cards of the program being edited.
    ValueVector storedCards() const {
        return SaveDataManager::getInstance()->loadProgram(field->currentData);
    }

    Texture2D* texture(const std::string& file) const {
        return Director::getInstance()->getTextureCache()->addImage(file);
    }

    testing_support::TempDir dir;
    testing_support::FakePlatform platform;
    testing_support::Harness harness;
    std::chrono::steady_clock::time_point clockNow{};
    Scene* scene = nullptr;
    FieldScene* field = nullptr;
};

} // namespace editing_test
