// The SDL backend's costs: a frame of the field editor's worst case (40 row plates, 40 row heads
// with numbers, 300 cards with labels) rasterised by the software renderer with no display; the
// time from process start to the first frame on screen; and the CPU an idle window uses.
//
// The last two run the real executable: in the display named by DISPLAY, else in a private Xvfb
// when it is installed, else on SDL's dummy driver.
#include "BenchDisplay.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/GraphicsBackend.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace engine;

namespace {

std::string solidPng(const testing_support::TempDir& dir, const std::string& name, int w, int h, Color4B c) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    const std::string path = dir.str() + name;
    getGraphicsBackend()->savePNG(path, w, h, rgba);
    return path;
}

// The field at a zoom: 0.75 shows the first rows, 0.14 shows all 40.
void fieldFrame(benchmark::State& state, float zoom) {
    testing_support::Harness harness;
    const testing_support::TempDir dir;
    const std::string plate = solidPng(dir, "plate.png", 1400, 180, Color4B(250, 240, 220, 255));
    const std::string head = solidPng(dir, "head.png", 200, 180, Color4B(105, 208, 238, 255));
    const std::string card = solidPng(dir, "card.png", 200, 180, Color4B(255, 160, 60, 230));
    const std::string digits = solidPng(dir, "digits.png", 180, 22, Color4B(40, 40, 40, 255));

    Scene* scene = Scene::create();
    Node* container = Node::create();
    container->setScale(zoom);
    scene->addChild(container);
    const float top = zoom < 0.5f ? 5300 : 960;
    for (int row = 0; row < 40; ++row) {
        Sprite* p = Sprite::create(plate);
        p->setPosition(700, top - row * 130);
        container->addChild(p);
        Sprite* h = Sprite::create(head);
        h->setPosition(80, top - row * 130);
        LabelAtlas* number = LabelAtlas::create(std::to_string((row + 1) * 10), digits, 9, 11, '0');
        number->setScale(1.5f);
        h->addChild(number);
        container->addChild(h);
    }
    for (int i = 0; i < 300; ++i) {
        Sprite* c = Sprite::create(card);
        c->setPosition(200 + static_cast<float>(i % 12) * 100, top - static_cast<float>(i / 12) * 130);
        Label* label = Label::createWithSystemFont(std::to_string(i), "Helvetica", 12);
        label->setPosition(50, 20);
        c->addChild(label);
        container->addChild(c, i);
    }
    harness.runScene(scene);
    Director* director = Director::getInstance();
    for (auto _ : state) {
        director->setNeedsRedraw();
        director->mainLoop(1.0f / 60);
    }
}

void BM_FieldFrameSoftware(benchmark::State& state) {
    fieldFrame(state, 0.75f);
}
BENCHMARK(BM_FieldFrameSoftware)->Unit(benchmark::kMillisecond);

void BM_FieldFrameSoftwareAllRowsVisible(benchmark::State& state) {
    fieldFrame(state, 0.14f);
}
BENCHMARK(BM_FieldFrameSoftwareAllRowsVisible)->Unit(benchmark::kMillisecond);

// A browser title of the given size rasterised at the browser's width (300 design units, 30 pt).
// Every wrapped line used to measure all the text after it: 30 KB took 4.3 s, 100 KB 42 s.
void BM_WrapTitle(benchmark::State& state) {
    testing_support::Harness harness;
    std::string title;
    while (title.size() < static_cast<std::size_t>(state.range(0)))
        title += "a long title ";
    for (auto _ : state) {
        Label* label = Label::createWithSystemFont(title, "", 30, Size(300, 0), TextHAlignment::CENTER);
        benchmark::DoNotOptimize(label->getContentSize());
        AutoreleasePool::getInstance()->clear();
    }
}
BENCHMARK(BM_WrapTitle)
    ->Arg(200)
    ->Arg(30 * 1024)
    ->Arg(100 * 1024)
    ->Arg(50 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// --- the real executable --------------------------------------------------------------------------

bench_support::Display& display() {
    static bench_support::Display d(90);
    return d;
}

pid_t startApp(const testing_support::TempDir& data, bool exitAfterFirstFrame) {
    return bench_support::startApp(display(), KC_APP_PATH, data.path().string(), exitAfterFirstFrame);
}

// Process start to the first presented frame (the app exits right after presenting it, so this
// includes its shutdown too: an upper bound).
void BM_StartToFirstFrame(benchmark::State& state) {
    const testing_support::TempDir data;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = startApp(data, true);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the app did not start");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(display().driver + " " + display().name);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An idle window over 10 s of a scene at rest, as a share of one core; the whole run's CPU
// comes from the child's rusage after it exits.
void BM_IdleWindowCpu(benchmark::State& state) {
    const testing_support::TempDir data;
    for (auto _ : state) {
        const pid_t pid = startApp(data, false);
        if (pid < 0) {
            state.SkipWithError("the app did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2)); // start-up and the first frames
        const double before = cpuSeconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double after = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM); // arrives as a quit request: a clean exit
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        const double total = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(wall);
        state.counters["idle_cpu_percent"] = 100.0 * (after - before) / wall;
        state.counters["total_cpu_s"] = total;
        state.counters["clean_exit"] = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    state.SetLabel(display().driver + " " + display().name);
}
BENCHMARK(BM_IdleWindowCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
