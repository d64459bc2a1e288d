// Types a 2,000-character text at 5 ms per character into a pseudo-terminal board and reports how
// much longer the whole send took than its pauses alone (pacing ratio; the target is 1.05 or less).

#include "link/KestrelCardSerialManager.h"
#include "link/Transfer.h"
#include "support/PtyBoard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Lists exactly one port, the pseudo-terminal's path, so the manager's search finds it and nothing
// else; each call appends that one entry and reports success.
class OnePort : public PortSource {
  public:
    explicit OnePort(std::string path) : path_(std::move(path)) {}
    bool listPorts(std::vector<PortInfo>& out) override {
        out.push_back({path_, "Pseudo-terminal board"});
        return true;
    }

  private:
    std::string path_;
};

// Argument 0 is the number of characters, argument 1 the pause in milliseconds after each one.
void BM_SendTextPacing(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    const int pauseMs = static_cast<int>(state.range(1));
    testing_support::PtyBoard board;
    LinkSettings settings;
    settings.udpDestinationAddress = "127.0.0.1"; // never used here; kept off the product's address
    auto manager = KestrelCardSerialManager::create(std::make_unique<OnePort>(board.slavePath()), settings);
    // The search fills the list with the single port, and a selection is applied from it before
    // the link is opened.
    manager->searchPorts({});
    manager->applySelection({});
    if (!manager->openLink()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    std::string text;
    // The text cycles through the capital letters: character 0 is 'A', 25 is 'Z' and 26 is 'A'
    // again.
    for (int i = 0; i < characters; ++i)
        text.push_back(static_cast<char>('A' + i % 26));
    std::atomic<bool> cancel{false};
    // Each character the transfer reports is passed to DoNotOptimize, so the callback is not
    // optimised away.
    Transfer transfer(*manager, cancel, [](char c) { benchmark::DoNotOptimize(c); });

    double worstRatio = 0;
    for (auto _ : state) {
        KestrelAppsError error;
        const auto start = std::chrono::steady_clock::now();
        const bool sent = transfer.sendText(pauseMs, true, error, text);
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
        if (!sent) {
            state.SkipWithError("a write failed");
            return;
        }
        // For 2,000 characters at 5 ms, the pauses alone come to 10 s; a send of 10.3 s gives a
        // ratio of 1.03.
        const double pauses = characters * pauseMs / 1000.0;
        const double ratio = total.count() / pauses;
        worstRatio = std::max(worstRatio, ratio);
        state.SetIterationTime(total.count());
        std::printf("sent %d characters at %d ms: %.3f s for %.3f s of pauses, ratio %.4f\n", characters,
                    pauseMs, total.count(), pauses, ratio);
    }
    manager->closeLink();
    state.counters["ratio"] = worstRatio;
    // Compared with the character count, this shows whether the whole text reached the board's
    // end.
    state.counters["bytes_received"] = static_cast<double>(board.count());
}

} // namespace

// One iteration only: a single send already spends at least 10 s in its pauses.
BENCHMARK(BM_SendTextPacing)->Args({2000, 5})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
