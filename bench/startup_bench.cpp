// Start-up against a bare SDL window (bench/bare_window.cpp): each of the two is started 15 times,
// in turn, in the same display (the caller's DISPLAY, else a private Xvfb); each prints the steady
// clock at its first presented frame and ends. Reported: the medians of exec to first frame and
// of peak memory (the child's maximum resident set), and the app's ratio to the bare window.
// Target: the app's median at most 1.5 times the bare window's (app_ratio).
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
#include <utility>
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
    // KC_STARTUP_APP names another build of the app (an older one, say), started in the same
    // turns, so that both meet the same load.
    const char* other = std::getenv("KC_STARTUP_APP");
    std::vector<std::pair<std::string, std::string>> programs = {{"bare", KC_BARE_WINDOW_PATH},
                                                                 {"app", KC_APP_PATH}};
    if (other != nullptr && *other != '\0') programs.emplace_back("other", other);
    for (auto _ : state) {
        std::vector<std::vector<Run>> runs(programs.size());
        // One start of each first, unmeasured: files and libraries into the page cache.
        for (const auto& program : programs)
            runOnce(display, program.second, data.str());
        for (int i = 0; i < kRuns; ++i) {
            for (std::size_t p = 0; p < programs.size(); ++p) {
                const std::optional<Run> run = runOnce(display, programs[p].second, data.str());
                if (!run) {
                    state.SkipWithError((programs[p].first + " did not reach its first frame").c_str());
                    return;
                }
                runs[p].push_back(*run);
            }
        }
        const auto medianOf = [&](std::size_t p, double Run::*field) {
            std::vector<double> values;
            for (const Run& run : runs[p])
                values.push_back(run.*field);
            return median(values);
        };
        state.SetIterationTime(medianOf(1, &Run::seconds));
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const std::string& name = programs[p].first;
            state.counters[name + "_ms"] = medianOf(p, &Run::seconds) * 1000;
            state.counters[name + "_cpu_ms"] = medianOf(p, &Run::cpuSeconds) * 1000;
            state.counters[name + "_peak_MiB"] = medianOf(p, &Run::peakMiB);
            if (p > 0)
                state.counters[name + "_ratio"] = medianOf(p, &Run::seconds) / medianOf(0, &Run::seconds);
        }
    }
    state.SetLabel(display.driver + " " + display.name);
}
BENCHMARK(BM_StartUpAgainstABareWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
