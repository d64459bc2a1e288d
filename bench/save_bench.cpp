// Storing and loading saved programs. Targets: a save of 340 cards under 2 ms, a program file of
// 340 cards written and read back under 2 ms, a list of 500 programs loaded under 50 ms.
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "save/SaveDataManager.h"
#include "support/DeepPlists.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// 40 cards on the rows and 300 loose ones, as a full field would store them.
ValueVector fullField() {
    ValueVector cards;
    for (int i = 0; i < 340; ++i) {
        const bool onRow = i < 40;
        cards.emplace_back(ValueMap{{"tab", Value(i % 3)},
                                    {"index", Value(i % 22)},
                                    {"x", Value(onRow ? 180 : 300 + (i * 37) % 2000)},
                                    {"y", Value(onRow ? -120 * i : -(i * 53) % 4800)},
                                    {"zorder", Value(i)},
                                    {"value", Value(i % 7 == 0 ? std::to_string(i) : std::string())}});
    }
    return cards;
}

struct Folder {
    Folder() {
        engine::FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
    }
    ~Folder() {
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        engine::FileUtils::getInstance()->setWritablePath("");
    }
    testing_support::TempDir temp;
};

void SaveFullField(benchmark::State& state) {
    Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const engine::RefPtr<SaveData> data = SaveData::create();
    const ValueVector cards = fullField();
    saves->saveProgram(data, cards);
    for (auto _ : state)
        benchmark::DoNotOptimize(saves->saveProgram(data, cards));
}
BENCHMARK(SaveFullField)->Unit(benchmark::kMillisecond);

void WriteAndReadBackFullField(benchmark::State& state) {
    Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const engine::RefPtr<SaveData> data = SaveData::create();
    const ValueVector cards = fullField();
    saves->saveProgram(data, cards);
    for (auto _ : state) {
        saves->saveProgram(data, cards);
        const ValueVector back = saves->loadProgram(data);
        if (back.size() != cards.size()) state.SkipWithError("read back a different field");
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(WriteAndReadBackFullField)->Unit(benchmark::kMillisecond);

void LoadListOf500(benchmark::State& state) {
    Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const ValueVector empty;
    for (int i = 0; i < 500; ++i) {
        const engine::RefPtr<SaveData> data = SaveData::create();
        saves->saveProgram(data, empty);
        data->title = "プログラム " + std::to_string(i) + " <&>";
    }
    saves->writeList();
    for (auto _ : state) {
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        if (SaveDataManager::getInstance()->getDataCount() != 500)
            state.SkipWithError("list not loaded whole");
    }
}
BENCHMARK(LoadListOf500)->Unit(benchmark::kMillisecond);

// A start over a list nested past any use: it crashed the parser (XML 200,000 levels, binary
// 100,000 levels, after 11 s); now it is kept aside and the list rebuilt.
void LoadDeepList(benchmark::State& state) {
    Folder folder;
    const std::filesystem::path saves = folder.temp.path() / "savedatas";
    const std::string list = state.range(0) ? testing_support::nestedBinary(100'000, true)
                                            : testing_support::nestedXml(200'000, true);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(saves);
        std::filesystem::create_directories(saves);
        std::ofstream(saves / "list.plist", std::ios::binary) << list;
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        state.ResumeTiming();
        if (SaveDataManager::getInstance()->getDataCount() != 0) state.SkipWithError("a record from nowhere");
    }
}
BENCHMARK(LoadDeepList)->ArgName("binary")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
