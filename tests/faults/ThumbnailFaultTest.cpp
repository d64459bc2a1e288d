// Thumbnails in the saved-programs folder that are not what the application wrote: only PNG and
// JPEG of a size a thumbnail could have reach a decoder, and only from files of the folder's own;
// anything else shows no picture.
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/TextureCache.h"
#include "support/Fixtures.h"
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

namespace {

// A valid PNG of the given size, every pixel the same.
std::string pngOf(const std::filesystem::path& file, int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 30, 200, 30, 255));
    const bool saved = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved ? readAll(file) : std::string();
}

} // namespace

// A 68-byte PNG whose header claims 30000 x 30000 took 3.5 GB to decode. Pictures larger than any
// of ours, by their header or on disk, are refused before anything is decoded.
TEST(ThumbnailFaults, PicturesLargerThanOursAreRefusedBeforeDecoding) {
    testing_support::Harness harness(64, 48);
    const testing_support::TempDir temp;
    const std::string small = pngOf(temp.path() / "small.png", 8, 6);
    ASSERT_FALSE(small.empty());

    struct Case {
        const char* name;
        std::string bytes;
        bool picture;
    };
    const std::vector<Case> cases = {
        {"PNG header claiming 30000 x 30000",
         testing_support::fixtureBytes("damaged/thumbnail-claims-30000x30000.png"), false},
        {"JPEG header claiming 30000 x 30000",
         testing_support::fixtureBytes("damaged/thumbnail-claims-30000x30000.jpg"), false},
        {"2049 pixels wide", pngOf(temp.path() / "wide.png", 2049, 1), false},
        {"2049 pixels high", pngOf(temp.path() / "high.png", 1, 2049), false},
        {"2048 pixels wide", pngOf(temp.path() / "edge.png", 2048, 1), true},
        {"over 16 MB on disk", small + std::string(16u * 1024u * 1024u, '\0'), false},
        {"a little under 16 MB on disk", small + std::string(16u * 1024u * 1024u - small.size(), '\0'), true},
    };
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    ASSERT_NE(textures, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::filesystem::path file = temp.path() / ("img" + std::to_string(++n) + ".png");
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(textures->addImage(file.string()) != nullptr, c.picture);
    }
    textures->removeAllTextures();
}

// A thumbnail in the writable folder that links elsewhere (the browser showed one linked to
// /etc/passwd) is no picture; a picture reached through a link elsewhere still is.
TEST(ThumbnailFaults, ALinkInTheWritableFolderIsNoPicture) {
    testing_support::Harness harness(64, 48);
    const testing_support::TempDir own;
    const testing_support::TempDir elsewhere;
    engine::FileUtils::getInstance()->setWritablePath(own.str());
    ASSERT_FALSE(pngOf(elsewhere.path() / "picture.png", 8, 6).empty());
    std::filesystem::create_directory(own.path() / "savedatas");
    std::filesystem::create_symlink(elsewhere.path() / "picture.png", own.path() / "savedatas/img1.png");
    std::filesystem::create_symlink(elsewhere.path() / "picture.png", elsewhere.path() / "link.png");

    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist((own.path() / "savedatas/img1.png").string()));
    EXPECT_EQ(textures->addImage((own.path() / "savedatas/img1.png").string()), nullptr);
    EXPECT_NE(textures->addImage((elsewhere.path() / "link.png").string()), nullptr);
    textures->removeAllTextures();
    engine::FileUtils::getInstance()->setWritablePath("");
}
