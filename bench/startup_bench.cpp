// Start-up against a bare SDL window (bench/bare_window.cpp): each of the two is started 15 times,
// in turn, in the same display (the caller's DISPLAY, else a private Xvfb); each prints the steady
// clock at its first presented frame and ends. Reported: the medians of exec to first frame and
// of peak memory (the child's maximum resident set), and the app's ratio to the bare window.
// Target: the app's median at most 1.5 times the bare window's. KC_STARTUP_APP names another
// build of the app to measure instead.
#include "BenchDisplay.h"
#include "support/TempDir.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 15;

struct Run {
    double seconds = 0;    // exec to the first frame
    double cpuSeconds = 0; // user and system, to the exit: less shaken by other work on the machine
    double peakMiB = 0;
};

// Starts `path` with the app's data in `dataHome`, reads its first-frame report and reaps it.
std::optional<Run> runOnce(const bench_support::Display& display, const std::string& path,
                           const std::string& dataHome) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("XDG_DATA_HOME=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + dataHome);
    env.push_back("SDL_VIDEODRIVER=" + display.driver);
    if (!display.name.empty()) env.push_back("DISPLAY=" + display.name);
    env.push_back("KESTREL_EXIT_AFTER_FIRST_FRAME=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto at = text.find("first-frame ");
    if (at == std::string::npos) return std::nullopt;
    const std::chrono::steady_clock::time_point frame{
        std::chrono::nanoseconds(std::stoll(text.substr(at + 12)))};
    const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return Run{std::chrono::duration<double>(frame - start).count(),
               cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_StartUpAgainstABareWindow(benchmark::State& state) {
    const bench_support::Display display(110);
    const testing_support::TempDir data;
    // KC_STARTUP_APP measures another build of the app (an older one, say) the same way.
    const char* other = std::getenv("KC_STARTUP_APP");
    const std::string appPath = other != nullptr && *other != '\0' ? other : KC_APP_PATH;
    for (auto _ : state) {
        std::vector<double> bareTimes, appTimes, bareCpu, appCpu, barePeaks, appPeaks;
        // One start of each first, unmeasured: files and libraries into the page cache.
        runOnce(display, KC_BARE_WINDOW_PATH, data.str());
        runOnce(display, appPath, data.str());
        for (int i = 0; i < kRuns; ++i) {
            const std::optional<Run> bare = runOnce(display, KC_BARE_WINDOW_PATH, data.str());
            const std::optional<Run> app = runOnce(display, appPath, data.str());
            if (!bare || !app) {
                state.SkipWithError("a program did not reach its first frame");
                return;
            }
            bareTimes.push_back(bare->seconds);
            appTimes.push_back(app->seconds);
            bareCpu.push_back(bare->cpuSeconds);
            appCpu.push_back(app->cpuSeconds);
            barePeaks.push_back(bare->peakMiB);
            appPeaks.push_back(app->peakMiB);
        }
        state.SetIterationTime(median(appTimes));
        state.counters["bare_ms"] = median(bareTimes) * 1000;
        state.counters["app_ms"] = median(appTimes) * 1000;
        state.counters["ratio"] = median(appTimes) / median(bareTimes);
        state.counters["bare_cpu_ms"] = median(bareCpu) * 1000;
        state.counters["app_cpu_ms"] = median(appCpu) * 1000;
        state.counters["bare_peak_MiB"] = median(barePeaks);
        state.counters["app_peak_MiB"] = median(appPeaks);
    }
    state.SetLabel(display.driver + " " + display.name);
}
BENCHMARK(BM_StartUpAgainstABareWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
