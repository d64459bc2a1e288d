#pragma once

#include "browser/SaveScene.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Value.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A headless engine over a fresh writable folder with no saved programs, and an editor factory
// that records what it was asked to open instead of building the real editor.
class BrowserFixture : public ::testing::Test {
  protected:
    BrowserFixture() {
        platform.dpiValue = 96.0f;
        platform.writable = temp.str();
        engine::FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
        SaveScene::savedScrollX = 0;
        SaveScene::setEditorFactory([this](SaveData* data) -> engine::Node* {
            opened.push_back(data);
            return engine::Layer::create();
        });
    }

    ~BrowserFixture() override {
        SaveScene::setEditorFactory(nullptr);
        SaveScene::savedScrollX = 0;
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        engine::FileUtils::getInstance()->setWritablePath("");
    }

    SaveDataManager* manager() { return SaveDataManager::getInstance(); }

    // A stored program; the newest is listed first.
    SaveData* addProgram(const std::string& title) {
        engine::RefPtr<SaveData> data = SaveData::create();
        engine::ValueVector cards{engine::Value(engine::ValueMap{{"tab", engine::Value(0)},
                                                                 {"index", engine::Value(0)},
                                                                 {"x", engine::Value(0)},
                                                                 {"y", engine::Value(0)},
                                                                 {"zorder", engine::Value(0)},
                                                                 {"value", engine::Value(title)}})};
        manager()->saveProgram(data, cards);
        data->title = title; // a first store titles it with its timestamp
        manager()->writeList();
        return data.get();
    }

    // A thumbnail of one colour, as large as the editor writes them (285 design units).
    bool writeThumbnail(SaveData* data, SDL_Color colour) {
        const std::string path = manager()->getImageFullPath(data);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 570, 570, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) return false;
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, 255));
        const bool written = IMG_SavePNG(surface, path.c_str()) == 0;
        SDL_FreeSurface(surface);
        return written;
    }

    // A new browser as the only child of a new scene, run at once.
    SaveScene* showBrowser() {
        SaveScene* browser = SaveScene::create();
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(browser);
        harness.runScene(scene);
        return browser;
    }

    bool fileExists(const std::string& relative) const {
        return std::filesystem::exists(temp.path() / relative);
    }

    testing_support::TempDir temp;
    testing_support::FakePlatform platform;
    testing_support::Harness harness;
    std::vector<SaveData*> opened;
};
