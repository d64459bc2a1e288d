/*
 * Saves a program's thumbnail and checks that the PNG is on disk by the time the completion
 * callback runs, and that the callback runs only after frames are stepped. SetUp runs a black
 * scene through the harness so that harness.step can advance frames, and thumbnail() renders a red
 * layer into a texture. The second test passes a record outside the list, one whose image path
 * climbs out of savedatas, and all-null arguments; no file is written, yet each non-null callback
 * still runs.
 */
#include "SaveFixture.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "support/Harness.h"

#include <SDL.h>
#include <SDL_image.h>

using engine::Color4B;
using engine::RefPtr;
using engine::RenderTexture;

namespace {

// A 285 by 285 picture, red on the left half and transparent elsewhere.
RefPtr<RenderTexture> thumbnail() {
    RefPtr<RenderTexture> texture = RenderTexture::create(285, 285);
    RefPtr<engine::LayerColor> red = engine::LayerColor::create(Color4B(255, 0, 0, 255), 142, 285);
    texture->begin();
    red->visit();
    texture->end();
    return texture;
}

} // namespace

class SaveImage : public SaveFixture {
  protected:
    void SetUp() override {
        SaveFixture::SetUp();
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(Color4B(0, 0, 0, 255), 1024, 768));
        harness.runScene(scene);
    }

    testing_support::Harness harness;
};

TEST_F(SaveImage, ThumbnailIsWrittenBeforeDoneRuns) {
    RefPtr<SaveData> data = newProgram("pictured");
    int doneCalls = 0;
    bool fileThereWhenDone = false;
    manager()->saveImage(data, thumbnail(), [&] {
        ++doneCalls;
        fileThereWhenDone = fs::is_regular_file(file("savedatas/img1.png"));
    });
    // The callback does not run inside saveImage; it waits for the frames stepped below.
    EXPECT_EQ(doneCalls, 0);
    harness.step(2);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(fileThereWhenDone);

    SDL_Surface* loaded = IMG_Load(manager()->getImageFullPath(data).c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    // The saved file is twice the 285-pixel texture each way. Column 10 maps to texture column 5,
    // inside the 142 red columns, and column 560 maps to 280, outside them.
    EXPECT_EQ(image->w, 570);
    EXPECT_EQ(image->h, 570);
    const auto* pixels = static_cast<const std::uint8_t*>(image->pixels);
    // Row 285 is the middle of 570 rows, and RGBA32 has four bytes a pixel, so x * 4 reaches
    // column x.
    const auto* left = pixels + 285 * image->pitch + 10 * 4;
    const auto* right = pixels + 285 * image->pitch + 560 * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[3], 255);
    EXPECT_EQ(right[3], 0); // RGBA: what was not drawn stays transparent
    SDL_FreeSurface(image);

    manager()->removeData(data);
    // Removing the record also deletes its thumbnail file.
    EXPECT_FALSE(fs::exists(file("savedatas/img1.png")));
}

TEST_F(SaveImage, RecordOutsideTheListGetsNoFileButDoneStillRuns) {
    RefPtr<SaveData> fresh = SaveData::create();
    RefPtr<SaveData> moved = newProgram("moved");
    // The ".." step would leave savedatas, so no file may appear at the resolved path.
    moved->imagepath = "savedatas/../elsewhere.png";
    int doneCalls = 0;
    manager()->saveImage(fresh, thumbnail(), [&] { ++doneCalls; });
    manager()->saveImage(moved, thumbnail(), [&] { ++doneCalls; });
    manager()->saveImage(nullptr, nullptr, nullptr);
    EXPECT_EQ(doneCalls, 0);
    harness.step(2);
    EXPECT_EQ(doneCalls, 2);
    EXPECT_FALSE(fs::exists(file("elsewhere.png")));
    EXPECT_FALSE(fs::exists(file("savedatas/img1.png")));
    EXPECT_FALSE(fs::exists(file(".png")));
}
