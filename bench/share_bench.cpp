// Handing programs on: a full program (40 cards on the rows, 300 loose, a 570-pixel picture)
// exported as a shared file into the documents folder and imported as a new saved program, and a
// 40-row program printed (its card pictures drawn by the engine on the headless backend, the PDF
// laid out and written by cairo). Targets: none of their own; a child waits on each, so each should
// stay well under a second.
#include "cards/DeviceManager.h"
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "engine/sdl/FontResolver.h"
#include "locale/LanguageManager.h"
#include "print/ProgramPrint.h"
#include "program/DragFrame.h"
#include "program/Program.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "save/ShareFolder.h"
#include "save/SharedProgramFile.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <random>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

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

// A thumbnail as large as the editor writes them, of noise: the worst a PNG compresses.
void writeThumbnail(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 570, 570, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 random(7);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int i = 0; i < surface->pitch * surface->h; ++i)
        pixels[i] = static_cast<std::uint8_t>(random() % 64 + 160);
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
}

struct Folder {
    Folder() {
        engine::FileUtils::getInstance()->setWritablePath(temp.str());
        engine::FileUtils::getInstance()->setDocumentsPath((temp.path() / "Documents").string());
        SaveDataManager::destroyInstance();
    }
    ~Folder() {
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        engine::FileUtils::getInstance()->setWritablePath("");
        engine::FileUtils::getInstance()->setDocumentsPath("");
    }
    testing_support::TempDir temp;
};

// A saved program read with its picture, made a shared file and written into the folder.
void ExportFullProgram(benchmark::State& state) {
    const Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const engine::RefPtr<SaveData> data = SaveData::create();
    saves->saveProgram(data, fullField());
    data->title = "Full field";
    writeThumbnail(saves->getImageFullPath(data));
    std::size_t bytes = 0;
    for (auto _ : state) {
        SharedProgram shared;
        SharedProgramFile::fromRecord(data, 0, shared);
        const std::string file = SharedProgramFile::write(shared);
        const ShareFolder::Written written =
            ShareFolder::write(shared.title, SharedProgramFile::kExtension, file);
        bytes = file.size();
        state.PauseTiming();
        std::filesystem::remove(written.fullPath);
        state.ResumeTiming();
    }
    state.counters["file_KiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(ExportFullProgram)->Unit(benchmark::kMillisecond);

// That file read, checked and taken in as a new saved program, first in a list of 50.
void ImportFullProgram(benchmark::State& state) {
    const Folder folder;
    SaveDataManager* saves = SaveDataManager::getInstance();
    const engine::RefPtr<SaveData> data = SaveData::create();
    saves->saveProgram(data, fullField());
    data->title = "Full field";
    writeThumbnail(saves->getImageFullPath(data));
    SharedProgram shared;
    SharedProgramFile::fromRecord(data, 0, shared);
    const std::string path = (folder.temp.path() / "Full field.kcards").string();
    std::ofstream(path, std::ios::binary) << SharedProgramFile::write(shared);
    for (int i = 0; i < 49; ++i)
        saves->saveProgram(engine::RefPtr<SaveData>(SaveData::create()), ValueVector{});
    for (auto _ : state) {
        const SharedProgramFile::ReadResult read = SharedProgramFile::readFile(path);
        SaveData* taken = saves->importProgram(read.program.title, read.program.cards, read.program.picture);
        benchmark::DoNotOptimize(taken);
        state.PauseTiming();
        saves->removeData(taken);
        engine::AutoreleasePool::getInstance()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(ImportFullProgram)->Unit(benchmark::kMillisecond);

// 40 rows, alternately lamps and waits with their numbers, printed for latte on A4.
void Print40Rows(benchmark::State& state) {
    testing_support::FakePlatform platform{{"en_US"}};
    testing_support::Harness harness;
    const engine::FontResolver::Face face = engine::FontResolver::resolve("");
    platform.textFont = engine::FontFile{face.path, face.index};
    DeviceManager::getInstance()->init();
    LanguageManager::getInstance()->reload();
    program::Program program(ProgramPrint::fieldLayout());
    for (int row = 0; row < 40; ++row) {
        const program::CardKind kind =
            row % 2 == 0 ? program::CardKind{0, row % 4 == 0 ? 0 : 1} : program::CardKind{2, 2};
        const program::Change placed = program.place(kind, program.snappedPosition(kind, row));
        if (row % 2 == 1) program.setValue(placed.added[0], std::to_string(row % 9 + 1));
        program.connectWhereItLies(placed.added[0], program::DragFrame{}.snapReach());
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string pdf;
        std::string error;
        if (!ProgramPrint::pdf(ProgramPrint::content("Forty rows", program, 1), pdf, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes = pdf.size();
    }
    state.counters["pdf_KiB"] = static_cast<double>(bytes) / 1024.0;
    engine::AutoreleasePool::getInstance()->clear();
}
BENCHMARK(Print40Rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
