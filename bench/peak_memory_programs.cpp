// Stores saved programs for bench/peak_memory.py through the app's own save code: each a full
// field of 40 cards, one on every row, and loose cards beside them, with a thumbnail of the size
// the editor writes.
//
//   peak_memory_programs <writable folder> <programs> [loose cards per program]
#include "cards/CardCatalogue.h"
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
namespace fs = std::filesystem;

namespace {

// Side in pixels of the square RGBA thumbnail that is encoded once and then copied for every later
// program.
constexpr int kThumbnailSide = 285;

// Builds one program's card records: 40 row cards first, then the loose ones. The program number
// shifts each picture index, so programs differ from one another.
ValueVector fullField(int program, int loose) {
    const auto& sets = CardCatalogue::get().pictures;
    auto card = [&](int n, int x, int y, int zorder) {
        // Consecutive card numbers cycle through the picture sets. The quotient, offset by the
        // program, picks the picture within the chosen set. With three sets, card 7 of program 2
        // gets tab 1 and index (2 + 2) modulo the size of set 1.
        const int tab = n % static_cast<int>(sets.size());
        const int index = (n / static_cast<int>(sets.size()) + program) % static_cast<int>(sets[tab].size());
        return Value(ValueMap{{"tab", Value(tab)},
                              {"index", Value(index)},
                              {"x", Value(x)},
                              {"y", Value(y)},
                              {"zorder", Value(zorder)},
                              {"value", Value("")}});
    };
    ValueVector cards;
    // The row positions a saved program has: the first row at the top of the field.
    for (int row = 0; row < 40; ++row)
        cards.push_back(card(row, 656, 5515 - 128 * row, row));
    for (int i = 0; i < loose; ++i)
        cards.push_back(card(i + 40, 900 + (i % 8) * 110, 5500 - (i / 8) * 140, 40 + i));
    return cards;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <writable folder> <programs> [loose cards]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // Ensures a trailing separator, since file paths are built by appending to the writable path.
    if (folder.back() != '/') folder += '/';
    const int programs = std::atoi(argv[2]);
    // Defaults to 300 loose cards, so each program stores 340.
    const int loose = argc > 3 ? std::atoi(argv[3]) : 300;
    fs::create_directories(folder);
    engine::FileUtils::getInstance()->setWritablePath(folder);
    SaveDataManager* saves = SaveDataManager::getInstance();

    std::string firstImage;
    for (int i = 0; i < programs; ++i) {
        const engine::RefPtr<SaveData> data = SaveData::create();
        saves->saveProgram(data, fullField(i, loose));
        // Each save must add exactly one entry to the list, or the run stops with status 1.
        if (saves->getDataCount() != i + 1) {
            std::fprintf(stderr, "program %d was not stored\n", i + 1);
            return 1;
        }
        const std::string image = saves->getImageFullPath(data);
        // Only the first thumbnail is drawn and PNG-encoded; every later one is a byte copy of it.
        if (firstImage.empty()) {
            SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormat(0, kThumbnailSide, kThumbnailSide, 32, SDL_PIXELFORMAT_RGBA32);
            SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 240, 240, 250, 255));
            const int written = IMG_SavePNG(s, image.c_str());
            SDL_FreeSurface(s);
            // IMG_SavePNG returns 0 on success.
            if (written != 0) {
                std::fprintf(stderr, "thumbnail not written: %s\n", image.c_str());
                return 1;
            }
            firstImage = image;
        } else {
            fs::copy_file(firstImage, image, fs::copy_options::overwrite_existing);
        }
    }
    // The count is read before the manager is destroyed. The exit status is 0 only when it matches
    // the number requested.
    const int listed = saves->getDataCount();
    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    std::printf("%d programs in %s\n", listed, folder.c_str());
    return listed == programs ? 0 : 1;
}
