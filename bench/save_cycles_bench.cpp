// Memory over a long session of saved programs: a program of 340 cards stored, the list loaded
// again, the program read back and deleted, a thousand times. Target: no growth, that is the
// heap in use and the open descriptors after the thousand cycles as after the first hundred
// (within a few KiB of allocator noise); the resident size is shown for reference.
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "save/SaveDataManager.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

ValueVector fullField(int seed) {
    ValueVector cards;
    for (int i = 0; i < 340; ++i)
        cards.emplace_back(ValueMap{{"tab", Value(i % 3)},
                                    {"index", Value((i + seed) % 22)},
                                    {"x", Value(300 + (i * 37) % 2000)},
                                    {"y", Value(-(i * 53) % 4800)},
                                    {"zorder", Value(i)},
                                    {"value", Value(i % 7 == 0 ? std::to_string(i + seed) : std::string())}});
    return cards;
}

double heapInUseKiB() {
    malloc_trim(0);
    return static_cast<double>(mallinfo2().uordblks) / 1024.0;
}

double residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

double openDescriptors() {
    double count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// One cycle as the browser and the editor go through it; false when something went wrong.
bool cycle(int n) {
    SaveDataManager* saves = SaveDataManager::getInstance();
    {
        const engine::RefPtr<SaveData> data = SaveData::create();
        saves->saveProgram(data, fullField(n));
    }
    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    saves = SaveDataManager::getInstance();
    if (saves->getDataCount() != 1 || saves->loadProgram(saves->getDataAt(0)).size() != 340) return false;
    saves->removeData(saves->getDataAt(0));
    engine::AutoreleasePool::getInstance()->clear();
    return saves->getDataCount() == 0;
}

void SaveReopenDeleteCycles(benchmark::State& state) {
    const testing_support::TempDir temp;
    engine::FileUtils::getInstance()->setWritablePath(temp.str());
    SaveDataManager::destroyInstance();
    for (auto _ : state) {
        int n = 0;
        for (; n < 100; ++n)
            if (!cycle(n)) state.SkipWithError("a cycle failed");
        const double heap = heapInUseKiB();
        const double resident = residentKiB();
        const double descriptors = openDescriptors();
        for (; n < 1000; ++n)
            if (!cycle(n)) state.SkipWithError("a cycle failed");
        state.counters["heap_growth_KiB"] = heapInUseKiB() - heap;
        state.counters["rss_growth_KiB"] = residentKiB() - resident;
        state.counters["fd_growth"] = openDescriptors() - descriptors;
        state.counters["rss_MiB"] = residentKiB() / 1024.0;
    }
    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    engine::FileUtils::getInstance()->setWritablePath("");
}
BENCHMARK(SaveReopenDeleteCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
