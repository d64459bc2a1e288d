// Trying one card. Targets: on the Simulator the effect shows within the frame of the tap (the
// tap's work stays well under a 16.7 ms frame, and the panel shows the LED before the next frame
// starts); on a board on a pseudo-terminal the first character of the try leaves within 50 ms of
// the tap. The editor runs headless on the software renderer, as in the field benchmark.
#include "cards/DeviceManager.h"
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"
#include "field/TryMark.h"
#include "field/WorkerLifeline.h"
#include "link/KestrelCardSerialManager.h"
#include "save/SaveDataManager.h"
#include "sim/SimBoard.h"
#include "support/Harness.h"
#include "support/PtyBoard.h"
#include "support/QuietRegistry.h"
#include "support/TempDir.h"
#include "widgets/BoardPanel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kLedOn = 0;
constexpr int kLedOff = 1;

class OnePort : public PortSource {
  public:
    explicit OnePort(std::string path) : path_(std::move(path)) {}
    bool listPorts(std::vector<PortInfo>& out) override {
        out.push_back({path_, "Kestrel Board", PortTransport::usb});
        return true;
    }

  private:
    std::string path_;
};

// An editor over its own data folder, with `registry`'s first board chosen.
struct Editor {
    explicit Editor(KestrelCardSerialManager* registry) {
        FileUtils::getInstance()->setWritablePath(data.str());
        SaveDataManager::destroyInstance();
        registry->startOnce({});
        registry->searchPorts({});
        FieldScene::setBoardRegistry(registry);
        Scene* scene = Scene::create();
        field = FieldScene::create(nullptr);
        scene->addChild(field);
        harness.runScene(scene);
    }
    ~Editor() {
        while (WorkerLifeline::running() > 0) {
            harness.step();
            std::this_thread::yield();
        }
        harness.step(2);
        SaveDataManager::destroyInstance();
        AutoreleasePool::getInstance()->clear();
        FileUtils::getInstance()->setWritablePath("");
    }
    testing_support::TempDir data;
    testing_support::Harness harness;
    FieldScene* field = nullptr;
};

// LED on and off by turns, tried on the Simulator: the time the tap's work takes, and whether the
// panel showed the LED before the next frame.
void tryOnSimulator(benchmark::State& state) {
    Editor editor(testing_support::quietRegistry());
    FieldScene* field = editor.field;
    bool on = false;
    std::int64_t late = 0;
    for (auto _ : state) {
        on = !on;
        field->tryMark->tryCard(kBasic, on ? kLedOn : kLedOff, "");
        const BoardPanel* panel = field->simulator->panel();
        if (!panel || panel->ledOn->isVisible() != on) ++late;
        state.PauseTiming();
        editor.harness.step(1);
        state.ResumeTiming();
    }
    state.counters["shown_after_the_frame"] = static_cast<double>(late);
}
BENCHMARK(tryOnSimulator)->Unit(benchmark::kMillisecond);

// LED on tried on a jam board on a pseudo-terminal: from the tap to its first character read at
// the board's end. Each try is typed whole (about a second at jam's pace) before the next.
void tryOnBoard(benchmark::State& state) {
    testing_support::PtyBoard pty;
    LinkSettings settings;
    settings.udpDestinationAddress = "127.0.0.1";
    settings.udpDestinationPort = 9;
    settings.udpLocalAddress = "127.0.0.1";
    settings.udpLocalPort = 0;
    auto registry = KestrelCardSerialManager::create(std::make_unique<OnePort>(pty.slavePath()), settings);
    DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
    {
        Editor editor(registry.get());
        FieldScene* field = editor.field;
        for (auto _ : state) {
            const std::size_t before = pty.count();
            const auto tapped = Clock::now();
            field->tryMark->tryCard(kBasic, kLedOn, "");
            while (pty.count() == before && Clock::now() - tapped < std::chrono::seconds(2))
                std::this_thread::yield();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tapped).count());
            while (WorkerLifeline::running() > 0) {
                editor.harness.step();
                std::this_thread::yield();
            }
        }
        if (pty.count() == 0) state.SkipWithError("nothing reached the board");
    }
    DeviceManager::getInstance()->init();
    FieldScene::setBoardRegistry(nullptr);
}
BENCHMARK(tryOnBoard)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
