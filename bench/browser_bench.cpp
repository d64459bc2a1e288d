// The browser's costs: process start to the browser's first frame with 0 and with 200 saved
// programs (the real executable, in the display named by DISPLAY, else a private Xvfb, else SDL's
// dummy driver), and a tap on a program to the editor's first frame with 40 cards (in process,
// headless software rendering). Targets: under 400 ms, 400 ms and 250 ms.
#include "BenchDisplay.h"
#include "browser/SaveScene.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Value.h"
#include "field/FieldScene.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The cards of a full program: one on each of the 40 rows.
ValueVector fortyCards() {
    ValueVector cards;
    for (int i = 0; i < 40; ++i)
        cards.emplace_back(ValueMap{{"tab", Value(0)},
                                    {"index", Value(i % 5)},
                                    {"x", Value(656)},
                                    {"y", Value(5515 - 128 * i)},
                                    {"zorder", Value(i)},
                                    {"value", Value("")}});
    return cards;
}

// Stores `count` programs with thumbnails in `folder` (the app's writable folder); the number of
// programs then listed.
int storePrograms(const std::string& folder, int count) {
    FileUtils::getInstance()->setWritablePath(folder);
    SaveDataManager::destroyInstance();
    std::string firstImage;
    for (int i = 0; i < count; ++i) {
        RefPtr<SaveData> data = SaveData::create();
        SaveDataManager::getInstance()->saveProgram(data, fortyCards());
        const std::string image = SaveDataManager::getInstance()->getImageFullPath(data);
        if (firstImage.empty()) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 570, 570, 32, SDL_PIXELFORMAT_RGBA32);
            SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 240, 240, 250, 255));
            IMG_SavePNG(s, image.c_str());
            SDL_FreeSurface(s);
            firstImage = image;
        } else {
            fs::copy_file(firstImage, image, fs::copy_options::overwrite_existing);
        }
    }
    const int listed = SaveDataManager::getInstance()->getDataCount();
    SaveDataManager::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    FileUtils::getInstance()->setWritablePath("");
    return listed;
}

bench_support::Display& display() {
    static bench_support::Display d(140);
    return d;
}

// Runs the app over `home` until it has presented its first frame (it exits right after, so the
// figure includes its shutdown: an upper bound).
bool runToFirstFrame(const fs::path& dataHome) {
    const pid_t pid = bench_support::startApp(display(), KC_APP_PATH, dataHome.string(), true);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToBrowserFirstFrame(benchmark::State& state) {
    display(); // its Xvfb is up before the clock runs
    const testing_support::TempDir data;
    const int programs = static_cast<int>(state.range(0));
    if (programs > 0 &&
        storePrograms((data.path() / "Kestrel" / "KestrelCards").string() + "/", programs) != programs) {
        state.SkipWithError("the programs could not be stored");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!runToFirstFrame(data.path())) {
            state.SkipWithError("the app did not start");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(display().driver + " " + display().name);
}
BENCHMARK(BM_StartToBrowserFirstFrame)
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// From the release of a tap on a program's picture to the first frame that shows its editor
// (the slide's first frame draws the editor with its 40 cards).
void BM_TapToEditorFirstFrame(benchmark::State& state) {
    const testing_support::TempDir data;
    if (storePrograms(data.str(), 1) != 1) {
        state.SkipWithError("the program could not be stored");
        return;
    }
    testing_support::Harness harness;
    FileUtils::getInstance()->setWritablePath(data.str());
    SaveDataManager::destroyInstance();
    SaveScene::setEditorFactory([](SaveData* record) -> Node* { return FieldScene::create(record); });
    // One program: the row fits the screen, centred.
    const Vec2 picture(SaveScene::leftMarginFor(1) + SaveScene::kItemPitch + 150, 384);
    for (auto _ : state) {
        SaveScene::savedScrollX = 0;
        Scene* scene = Scene::create();
        scene->addChild(SaveScene::create());
        harness.runScene(scene);
        harness.touchBegan(picture);
        harness.step(1);

        const auto start = std::chrono::steady_clock::now();
        harness.touchEnded(picture);
        harness.step(1);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        harness.advance(0.6f);
        if (dynamic_cast<FieldScene*>(Director::getInstance()->getRunningScene()->getChildren().at(0)) ==
            nullptr) {
            state.SkipWithError("the editor did not open");
            break;
        }
    }
    SaveScene::setEditorFactory(nullptr);
}
BENCHMARK(BM_TapToEditorFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
