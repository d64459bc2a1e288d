// Storing and loading saved programs. Targets: a save of 340 cards under 2 ms, a program file of
// 340 cards written and read back under 2 ms, a list of 500 programs loaded under 50 ms. A file of
// 40,000 cards is read as its first 400 (no target of its own: what the editor is then given is
// what counts); the first save of a new program beside 500 others reads the folder once, and in
// a folder linked to itself it ends at once, failed (it never returned).
#include "cards/CardCatalogue.h"
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "program/Program.h"
#include "program/UndoHistory.h"
#include "save/ProgramFile.h"
#include "save/SaveDataManager.h"
#include "support/DeepPlists.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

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

// The program file of 40,000 cards that took the editor 5 s to open: read, and cut to 400.
void LoadProgramOf40000Cards(benchmark::State& state) {
    Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const engine::RefPtr<SaveData> data = SaveData::create();
    saves->saveProgram(data, {});
    ValueVector many;
    for (int i = 0; i < 40'000; ++i)
        many.push_back(fullField()[static_cast<std::size_t>(i % 340)]);
    engine::FileUtils::getInstance()->writeValueVectorToFile(
        many, engine::FileUtils::getInstance()->getWritablePath() + data->path);
    for (auto _ : state) {
        SaveDataManager::LoadReport report;
        const ValueVector cards = saves->loadProgram(data, &report);
        if (cards.size() != SaveDataManager::kMaxCards ||
            report.cardsLeftOut != 40'000 - SaveDataManager::kMaxCards)
            state.SkipWithError("not cut to the limit");
        benchmark::DoNotOptimize(cards.data());
    }
}
BENCHMARK(LoadProgramOf40000Cards)->Unit(benchmark::kMillisecond);

// The first save of a new program: its identifier is looked for in one reading of the folder.
void FirstSaveBeside500Programs(benchmark::State& state) {
    Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    for (int i = 0; i < 500; ++i) {
        const engine::RefPtr<SaveData> data = SaveData::create();
        saves->saveProgram(data, {});
    }
    const ValueVector cards = fullField();
    for (auto _ : state) {
        const engine::RefPtr<SaveData> data = SaveData::create();
        bool written = false;
        saves->saveProgram(data, cards, &written);
        if (!written) state.SkipWithError("not saved");
    }
}
BENCHMARK(FirstSaveBeside500Programs)->Unit(benchmark::kMillisecond);

// "savedatas" a link to itself: the save looked up names one by one, each failing, and never
// returned. It now ends at once, failed.
void FirstSaveIntoAFolderLinkedToItself(benchmark::State& state) {
    Folder folder;
    std::filesystem::create_symlink("savedatas", folder.temp.path() / "savedatas");
    SaveDataManager* saves = SaveDataManager::getInstance();
    const ValueVector cards = fullField();
    for (auto _ : state) {
        const engine::RefPtr<SaveData> data = SaveData::create();
        bool written = true;
        saves->saveProgram(data, cards, &written);
        if (written) state.SkipWithError("written through a loop of links");
    }
}
BENCHMARK(FirstSaveIntoAFolderLinkedToItself)->Unit(benchmark::kMicrosecond);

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

// Number values of 1 MB on 40 cards: each frame drew them and each edit copied all of them into
// the undo history (4 MB an edit). A file's values are now cut to what the number entry holds, so
// opening reads the file once and an undo step keeps a few bytes a card. Reported: the open (read,
// cut, made a program), and the bytes an undo step keeps beyond the card records themselves.
program::Layout benchLayout() {
    program::Layout layout;
    for (int i = 0; i < 40; ++i)
        layout.rowPoints.push_back({544.5f, static_cast<float>(768.0 * 7.33 - 50.0 - 128 * (i + 0.5))});
    layout.contentHeight = static_cast<float>(768.0 * 7.33);
    layout.contentLeft = 38;
    layout.contentRight = 1919.5f;
    layout.cardSize = [](program::CardKind) { return program::Extent{200, 112}; };
    for (const auto& set : CardCatalogue::get().pictures)
        layout.cardsPerSet.push_back(static_cast<int>(set.size()));
    return layout;
}

void OpenAndEditLongValues(benchmark::State& state) {
    Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const engine::RefPtr<SaveData> data = SaveData::create();
    saves->saveProgram(data, {});
    const std::size_t valueBytes = static_cast<std::size_t>(state.range(0));
    ValueVector cards = fullField();
    cards.resize(40);
    for (Value& card : cards)
        card.asValueMap()["value"] = Value(std::string(valueBytes, '7'));
    engine::FileUtils::getInstance()->writeValueVectorToFile(
        cards, engine::FileUtils::getInstance()->getWritablePath() + data->path);

    std::size_t kept = 0;
    for (auto _ : state) {
        program::Program program(benchLayout());
        program.restore(ProgramFile::read(saves->loadProgram(data)));
        program::UndoHistory history;
        history.reset(program.state());
        // One edit, as the editor records it.
        program.setValue(program.cards().front().id, "8");
        history.record(program.state());
        kept = 0;
        for (const auto& card : history.current().cards)
            kept += card.value.size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["valueBytesPerUndoStep"] = static_cast<double>(kept);
}
BENCHMARK(OpenAndEditLongValues)
    ->ArgName("valueBytes")
    ->Arg(16)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
