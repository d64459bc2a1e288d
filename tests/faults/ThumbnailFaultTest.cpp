// Thumbnails in the saved-programs folder that are not what the application wrote: only PNG and
// JPEG reach a decoder, anything else shows no picture.
#include "engine/Director.h"
#include "engine/TextureCache.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ThumbnailFaults, OnlyPngAndJpegFilesBecomePictures) {
    testing_support::Harness harness(64, 48);
    const testing_support::TempDir temp;
    const std::filesystem::path png = temp.path() / "picture.png";
    const std::filesystem::path jpeg = temp.path() / "picture.jpg";
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 6, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 30, 30, 255));
    ASSERT_EQ(IMG_SavePNG(surface, png.c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(surface, jpeg.c_str(), 90), 0);
    SDL_FreeSurface(surface);

    struct Case {
        const char* name;
        std::string bytes;
        bool picture;
    };
    const std::string pngBytes = readAll(png);
    const std::vector<Case> cases = {
        {"PNG", pngBytes, true},
        {"JPEG named .png", readAll(jpeg), true},
        {"SVG named .png",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\"><rect width=\"8\" "
         "height=\"6\"/></svg>",
         false},
        {"BMP named .png", "BM" + std::string(60, '\0'), false},
        {"PNG cut short", pngBytes.substr(0, pngBytes.size() / 2), false},
        {"empty", "", false},
    };
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    ASSERT_NE(textures, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = temp.path() / ("img" + std::to_string(++n) + ".png");
        std::ofstream(file, std::ios::binary) << c.bytes;
        engine::Texture2D* texture = textures->addImage(file.string());
        EXPECT_EQ(texture != nullptr, c.picture);
    }
    textures->removeAllTextures();
}
