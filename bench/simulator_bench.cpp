// The board on screen. Targets: a program of ten 1-second waits ends within 1% of 10 s of wall
// time; while it waits the app uses under 3% of a core; a loop without waits keeps every frame
// under 16.7 ms. What the board holds queued costs each step and Stop no more than an empty queue
// does, and little memory: typed into a running program, 64 KB, 1 MB or 32 MB.
//
// The first two run the editor on the real main loop in a real window (the display named by
// DISPLAY, else a private Xvfb, else SDL's dummy driver), a program run on the Simulator with the
// editor's own Run. The frames of the loop are drawn headless by the software renderer, as the
// field benchmark draws them.
#include "BenchDisplay.h"
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "engine/Application.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/sdl/GLViewImpl.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"
#include "field/FieldView.h"
#include "field/RunControls.h"
#include "link/SimulatorLink.h"
#include "link/Transfer.h"
#include "save/SaveDataManager.h"
#include "sim/SimBoard.h"
#include "support/FakeCardField.h"
#include "support/Harness.h"
#include "support/ProcessTime.h"
#include "support/QuietRegistry.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kPaprika = static_cast<int>(CardSet::paprika);

const bench_support::Display& display() {
    static const bench_support::Display instance(230);
    return instance;
}

// What an editor of these benchmarks needs: its own data folder, the target, and a board list
// without serial ports, searched, so that the Simulator is the chosen entry.
class Setting {
  public:
    explicit Setting(Target target) {
        FileUtils::getInstance()->setWritablePath(data_.str());
        SaveDataManager::destroyInstance();
        KestrelCardSerialManager* registry = testing_support::quietRegistry();
        registry->startOnce({});
        registry->searchPorts({});
        FieldScene::setBoardRegistry(registry);
        DeviceManager::getInstance()->target = static_cast<int>(target);
    }
    ~Setting() {
        DeviceManager::getInstance()->init();
        SaveDataManager::destroyInstance();
        AutoreleasePool::getInstance()->clear();
        FileUtils::getInstance()->setWritablePath("");
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

  private:
    const testing_support::TempDir data_;
};

// A card of (index, tab) on the row, as a restored program lies.
void lay(FieldScene* field, int index, int tab, int row) {
    const program::Point at = field->program->snappedPosition(program::CardKind{tab, index}, row);
    CardSprite* card = field->fieldView->placeCard(index, tab, Vec2(at.x, at.y), 255);
    field->fieldView->connectWhereItLies(card);
}

// The editor with ten wait cards, on the real main loop: Run on the first frame, then the frames
// the board asks for until the program has ended.
class TenWaits : public Application {
  public:
    void initGLContextAttrs() override {}
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        auto* view = GLViewImpl::createWithRect("KestrelApps", Rect(0, 0, 1024, 768), 1.0f, true);
        if (!view) return false;
        director->setOpenGLView(view);
        director->setAnimationInterval(1.0f / 60);
        view->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
        director->setContentScaleFactor(2.0f);
        Scene* scene = Scene::create();
        field = FieldScene::create(nullptr);
        scene->addChild(field);
        director->runWithScene(scene);
        for (int row = 0; row < 10; ++row)
            lay(field, 2, kBasic, row); // wait 1 s
        director->getScheduler()->scheduleFollowingFrames([this](float) { frame(); }, this, "watch");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    void frame() {
        const Clock::time_point now = Clock::now();
        if (!started) {
            started = true;
            runAt = now;
            field->run->runProgram();
            ran = field->simulator->board() != nullptr;
            // From now on after the board's own step, so that the frame that ends the program
            // (the last one: an idle board asks for none) sees it ended.
            Scheduler* scheduler = Director::getInstance()->getScheduler();
            scheduler->unschedule("watch", this);
            scheduler->scheduleFollowingFrames([this](float) { frame(); }, this, "watch");
            return;
        }
        const sim::SimBoard* board = field->simulator->board();
        // The CPU of the waits once the panel has slid in: from the frame that ends the first.
        if (cpuFrom < 0 && now - runAt >= std::chrono::milliseconds(900)) {
            cpuFrom = testing_support::processCpuSeconds();
            steadyFrom = now;
        }
        if (board && board->isRunning() && now - runAt < std::chrono::seconds(30)) return;
        endAt = now;
        cpuTo = testing_support::processCpuSeconds();
        Director::getInstance()->getScheduler()->unschedule("watch", this);
        Director::getInstance()->end();
    }

    FieldScene* field = nullptr;
    bool started = false;
    bool ran = false;
    Clock::time_point runAt;
    Clock::time_point steadyFrom;
    Clock::time_point endAt;
    double cpuFrom = -1;
    double cpuTo = -1;
};

void BM_TenOneSecondWaits(benchmark::State& state) {
    const auto target = static_cast<Target>(state.range(0));
    const Setting setting(target);
    if (!display().name.empty()) setenv("DISPLAY", display().name.c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display().driver.c_str());
    for (auto _ : state) {
        TenWaits app;
        if (app.run() != 0 || !app.ran || app.cpuFrom < 0) {
            state.SkipWithError("the program did not run on the Simulator");
            break;
        }
        const double wall = std::chrono::duration<double>(app.endAt - app.runAt).count();
        const double steady = std::chrono::duration<double>(app.endAt - app.steadyFrom).count();
        state.SetIterationTime(wall);
        state.counters["wall_s"] = wall;
        state.counters["error_percent"] = 100.0 * (wall - 10.0) / 10.0;
        state.counters["waiting_cpu_percent"] = 100.0 * (app.cpuTo - app.cpuFrom) / steady;
    }
    state.SetLabel((target == Target::jam ? "jam, " : "latte, ") + display().driver + " " + display().name);
}
BENCHMARK(BM_TenOneSecondWaits)
    ->Arg(static_cast<int>(Target::jam))
    ->Arg(static_cast<int>(Target::latte))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// An endless loop of LED on, LED off, the car forward and stopped, without a wait: each
// iteration is one frame (the board's share of statements, the panel, the car and the draw).
void BM_LoopWithoutWaitsFrame(benchmark::State& state) {
    const auto target = static_cast<Target>(state.range(0));
    const Setting setting(target);
    {
        testing_support::Harness harness;
        Scene* scene = Scene::create();
        FieldScene* field = FieldScene::create(nullptr);
        scene->addChild(field);
        harness.runScene(scene);
        Clock::time_point now = Clock::now() + std::chrono::hours(1);
        field->steadyNow = [&now] { return now; };
        lay(field, 4, kBasic, 0);   // loop start
        lay(field, 0, kBasic, 1);   // LED on
        lay(field, 0, kPaprika, 2); // forward
        lay(field, 1, kBasic, 3);   // LED off
        lay(field, 1, kPaprika, 4); // stop
        lay(field, 5, kBasic, 5);   // loop end
        field->run->runProgram();
        harness.advance(0.5f); // the panel slides in
        if (!field->simulator->board() || !field->simulator->board()->isRunning())
            state.SkipWithError("the loop did not run");

        std::vector<double> frames;
        for (auto _ : state) {
            now += std::chrono::microseconds(16667);
            const auto start = Clock::now();
            Director::getInstance()->mainLoop(testing_support::Harness::kFrame);
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(frames.begin(), frames.end());
        if (!frames.empty()) {
            state.counters["p95_ms"] = frames[frames.size() * 95 / 100];
            state.counters["worst_ms"] = frames.back();
        }
        state.counters["still_running"] = field->simulator->board()->isRunning() ? 1 : 0;
        state.SetLabel(target == Target::jam ? "jam" : "latte");
    }
}
BENCHMARK(BM_LoopWithoutWaitsFrame)
    ->Arg(static_cast<int>(Target::jam))
    ->Arg(static_cast<int>(Target::latte))
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// ---- input queued on a running board ---------------------------------------------------------

// A board running a loop without waits, typed into by hand. jam: it reads nothing but ESC, and no
// ESC comes. latte: it reads its keys and goes on; the first character typed is a key, and what
// arrives with it waits for the shell.
std::unique_ptr<sim::SimBoard> busyBoard(Target target, Clock::time_point now) {
    auto board = sim::SimBoard::create(target);
    const std::string program = target == Target::jam
                                    ? "10 @A\r\n20 BEEP\r\n30 GOTO @A\r\nRUN\r\n"
                                    : "cat uart > .\nwhile(1){\n  uart();\n  beep();\n}\n\x04\nms .\n";
    for (const char c : program)
        board->receive(c);
    board->advance(now);
    return board;
}

// Lines for the monitor or the shell, none of them a break.
void typeLines(sim::SimBoard& board, std::size_t bytes) {
    const std::string line = "LED 1\r\n";
    for (std::size_t i = 0; i < bytes; ++i)
        board.receive(line[i % line.size()]);
}

std::string queueLabel(Target target, std::size_t bytes) {
    return std::string(target == Target::jam ? "jam, " : "latte, ") + std::to_string(bytes / 1024) +
           " KiB typed";
}

// One advance (the board's share of statements) of a running program with input queued.
void BM_StepWithInputQueued(benchmark::State& state) {
    const auto target = static_cast<Target>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    Clock::time_point now = Clock::now();
    auto board = busyBoard(target, now);
    typeLines(*board, bytes);
    board->advance(now); // latte: the first character is taken as the key
    for (auto _ : state) {
        now += std::chrono::microseconds(16667);
        board->advance(now);
    }
    state.counters["still_running"] = board->isRunning() ? 1 : 0;
    state.SetLabel(queueLabel(target, bytes));
}
BENCHMARK(BM_StepWithInputQueued)
    ->ArgsProduct({{static_cast<int>(Target::jam), static_cast<int>(Target::latte)}, {64 << 10, 1 << 20}})
    ->Unit(benchmark::kMillisecond);

// Stop on a running board with 1 MB queued: the stop sequence typed by the real transfer, and
// the board's next advance, which reads it.
void BM_StopWithInputQueued(benchmark::State& state) {
    const auto target = static_cast<Target>(state.range(0));
    const std::size_t bytes = 1 << 20;
    DeviceManager::getInstance()->target = static_cast<int>(target);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Clock::time_point now = Clock::now();
        auto board = busyBoard(target, now);
        typeLines(*board, bytes);
        board->advance(now);
        state.ResumeTiming();
        const auto start = Clock::now();
        SimulatorLink link(*board);
        const std::atomic<bool> never{false};
        Transfer transfer(link, never, {});
        transfer.sendStopSequence([](const KestrelAppsError&) {}, [] {});
        board->advance(now + std::chrono::microseconds(16667));
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        board.reset();
        state.ResumeTiming();
    }
    DeviceManager::getInstance()->init();
    state.counters["worst_ms"] = worst;
    state.SetLabel(queueLabel(target, bytes));
}
BENCHMARK(BM_StopWithInputQueued)
    ->Arg(static_cast<int>(Target::jam))
    ->Arg(static_cast<int>(Target::latte))
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The heap a running board takes for 32 MB typed at it: after the typing (its peak, as nothing is
// read), per character typed and per character it keeps queued.
void BM_MemoryOfInputQueued(benchmark::State& state) {
    const auto target = static_cast<Target>(state.range(0));
    const std::size_t bytes = std::size_t{32} << 20;
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    for (auto _ : state) {
        Clock::time_point now = Clock::now();
        auto board = busyBoard(target, now);
        const double before = heap();
        typeLines(*board, bytes);
        const double after = heap();
        state.counters["heap_MiB"] = (after - before) / (1 << 20);
        state.counters["bytes_per_char"] = (after - before) / static_cast<double>(bytes);
        state.counters["bytes_per_queued_char"] =
            (after - before) / static_cast<double>(std::max<std::size_t>(board->queuedCount(), 1));
    }
    state.SetLabel(queueLabel(target, bytes));
}
BENCHMARK(BM_MemoryOfInputQueued)
    ->Arg(static_cast<int>(Target::jam))
    ->Arg(static_cast<int>(Target::latte))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Frames of the editor while a latte program that Stop cannot end runs: two endless loops, one
// inside the other, around LED on and off without a wait (each stop key ends only the inner
// loop). Stop is pressed 0, 100 or 1,600 times first: the stop sequence typed by the real
// transfer, as the Simulator's Stop types it.
void BM_FrameAfterStopPresses(benchmark::State& state) {
    const int presses = static_cast<int>(state.range(0));
    const Setting setting(Target::latte);
    {
        testing_support::Harness harness;
        Scene* scene = Scene::create();
        FieldScene* field = FieldScene::create(nullptr);
        scene->addChild(field);
        harness.runScene(scene);
        Clock::time_point now = Clock::now() + std::chrono::hours(1);
        field->steadyNow = [&now] { return now; };
        lay(field, 4, kBasic, 0); // loop start
        lay(field, 4, kBasic, 1); // loop start
        lay(field, 0, kBasic, 2); // LED on
        lay(field, 1, kBasic, 3); // LED off
        lay(field, 5, kBasic, 4); // loop end
        lay(field, 5, kBasic, 5); // loop end
        field->runProgram();
        harness.advance(0.5f);
        sim::SimBoard* board = field->simulator->board();
        if (!board || !board->isRunning()) state.SkipWithError("the loops did not run");
        for (int i = 0; board && i < presses; ++i) {
            SimulatorLink link(*board);
            const std::atomic<bool> never{false};
            Transfer transfer(link, never, {});
            transfer.sendStopSequence([](const KestrelAppsError&) {}, [] {});
        }
        harness.advance(0.1f);

        std::vector<double> frames;
        for (auto _ : state) {
            now += std::chrono::microseconds(16667);
            const auto start = Clock::now();
            Director::getInstance()->mainLoop(testing_support::Harness::kFrame);
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(frames.begin(), frames.end());
        if (!frames.empty()) {
            state.counters["p95_ms"] = frames[frames.size() * 95 / 100];
            state.counters["worst_ms"] = frames.back();
        }
        state.counters["still_running"] = board && board->isRunning() ? 1 : 0;
        state.SetLabel("latte, " + std::to_string(presses) + " presses");
    }
}
BENCHMARK(BM_FrameAfterStopPresses)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1600)
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

// ---- a lesson's check: 30 s of program on a virtual clock --------------------------------------

// The text Run types for a field of one card a row, from the real generator.
std::string programText(Target target, const std::vector<PlacedCard>& cards) {
    std::vector<testing_support::FakeCardField::Row> rows;
    for (const PlacedCard& card : cards)
        rows.push_back({card});
    const testing_support::FakeCardField field(std::move(rows));
    DeviceManager::getInstance()->target = static_cast<int>(target);
    ProgramGenerator generator(field);
    std::string text;
    while (const auto chunk = generator.next())
        text += chunk->text;
    DeviceManager::getInstance()->init();
    return text;
}

// A check as Check runs it: a new board, the program typed into it, 30 s of board time at once.
// Programs: 0, the LED on and off every half second, for ever (60 changes and 60 waits in 30 s);
// 1, a beep in a loop without waits (each step 100 µs of board time: 60,000 beeps on jam, 100,000
// on latte, of which the run keeps the first 10,000).
void BM_Check30Seconds(benchmark::State& state) {
    const auto target = static_cast<Target>(state.range(0));
    const bool beeps = state.range(1) == 1;
    const int full = static_cast<int>(CardSet::full);
    const std::vector<PlacedCard> cards =
        beeps ? std::vector<PlacedCard>{{kBasic, 4, ""}, {full, 3, ""}, {kBasic, 5, ""}}
              : std::vector<PlacedCard>{{kBasic, 4, ""}, {kBasic, 0, ""},  {full, 2, "0.5"},
                                        {kBasic, 1, ""}, {full, 2, "0.5"}, {kBasic, 5, ""}};
    const std::string text = programText(target, cards);
    sim::VirtualRun run;
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto board = sim::SimBoard::create(target);
        for (const char c : text)
            board->receive(c);
        run = board->runFor(std::chrono::seconds(30));
        benchmark::DoNotOptimize(run);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
    state.counters["board_s"] = std::chrono::duration<double>(run.end - run.start).count();
    state.counters["still_running"] = run.outcome == sim::VirtualRun::Outcome::stillRunning ? 1 : 0;
    state.counters["steps"] = static_cast<double>(run.steps);
    state.counters["effects"] = static_cast<double>(run.effects.size() + run.effectsNotKept);
    state.SetLabel(std::string(target == Target::jam ? "jam, " : "latte, ") +
                   (beeps ? "beep loop without waits" : "LED blink every 0.5 s"));
}
BENCHMARK(BM_Check30Seconds)
    ->ArgsProduct({{static_cast<int>(Target::jam), static_cast<int>(Target::latte)}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
