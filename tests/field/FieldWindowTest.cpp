// The editor in windows of other shapes than the design's: the app's EXPAND policy shows more of
// the field, and the panels and buttons keep to the window's edges.
#include "FieldFixture.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/sdl/GLViewImpl.h"
#include "field/StepControls.h"
#include "field/TargetChooser.h"
#include "widgets/BoardPanel.h"

#include <SDL_image.h>

using namespace engine;

namespace field_test {
namespace {

struct WindowCase {
    const char* name;
    int width;
    int height;
};

// 4:3 as the app opens, 16:9 at two sizes, 21:9, and a window taller than it is wide.
constexpr WindowCase kWindows[] = {
    {"4:3", 1024, 768},   {"16:9", 1280, 720},  {"16:9 full HD", 1920, 1080},
    {"21:9", 2560, 1080}, {"tall", 1000, 1500},
};

class FieldWindowTest : public FieldFixture {
  protected:
    FieldWindowTest() { harness.view()->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXPAND); }

    Size visible() const { return Director::getInstance()->getVisibleSize(); }

    // Rows whose head lies wholly inside the field's view.
    int rowsInView() const {
        const Rect view = field->fieldView->scrollView->viewRectInWorld();
        int rows = 0;
        for (int row = 0; row < FieldView::kRowCount; ++row) {
            const Rect box = worldRect(head(row));
            if (box.getMinY() >= view.getMinY() && box.getMaxY() <= view.getMaxY()) ++rows;
        }
        return rows;
    }

    // Where the parts sit, measured against the visible area's edges.
    void expectPartsAtTheEdges() {
        const Size v = visible();
        // The palette down the whole left edge, its tabs at the top.
        const Rect palette = worldRect(field->palette->palettePanel);
        EXPECT_EQ(palette.getMinX(), 0);
        EXPECT_NEAR(palette.getMinY(), 0, 0.01);
        EXPECT_NEAR(palette.getMaxY(), v.height, 0.01);
        EXPECT_NEAR(worldRect(field->palette->cardSetTabs.at(0)).getMaxY(), v.height - 5, 0.01);
        EXPECT_NEAR(field->palette->paletteView->getViewSize().height, v.height - 58, 0.01);
        // The run controls at the right edge, halfway up.
        const Rect play = worldRect(field->run->playButton);
        EXPECT_NEAR(play.getMaxX(), v.width - 30, 0.01);
        EXPECT_NEAR(play.getMidY(), v.height / 2, 0.01);
        EXPECT_NEAR(worldRect(field->run->player).getMaxX(), v.width, 0.01);
        EXPECT_NEAR(worldRect(field->target->targetButton).getMaxX(), v.width - 10, 0.01);
        // The board kind's name over its button; Step, Slow and Pause at the right edge.
        EXPECT_NEAR(worldRect(field->target->buttonName()).getMidX(),
                    worldRect(field->target->targetButton).getMidX(), 0.01);
        EXPECT_GT(worldRect(field->target->buttonName()).getMinY(),
                  worldRect(field->target->targetButton).getMaxY());
        EXPECT_NEAR(worldRect(field->stepping->strip).getMaxX(), v.width - 3, 0.01);
        // The return and undo buttons at the top right.
        const Rect back = worldRect(field->topBar->returnButton);
        EXPECT_NEAR(back.getMaxX(), v.width - 10, 0.01);
        EXPECT_NEAR(back.getMaxY(), v.height - 10, 0.01);
        EXPECT_NEAR(worldRect(field->topBar->undoPlate).getMaxY(), v.height, 0.01);
        // The settings bar along the foot to the right edge, its button at the right.
        EXPECT_NEAR(worldRect(field->settings->barBody).getMaxX(), v.width, 0.01);
        EXPECT_NEAR(worldRect(field->settings->settingsButton).getMaxX(), v.width - 10, 0.01);
        // The field fills the window below the title's bar.
        EXPECT_EQ(field->fieldView->scrollView->getViewSize(),
                  Size(v.width, v.height - FieldScene::kTitleBarHeight));
    }
};

TEST_F(FieldWindowTest, PanelsKeepToTheEdgesAndTheFieldGrowsWithTheWindow) {
    open();
    const int designRows = rowsInView();
    const float designRowX = worldRect(head(0)).getMidX();
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        harness.resizeWindow(c.width, c.height);
        harness.step(1);
        const Size v = visible();
        expectPartsAtTheEdges();
        // Rows move with half the added width, staying in the middle of the field.
        EXPECT_NEAR(worldRect(head(0)).getMidX(), designRowX + (v.width - 1024) / 2, 0.01);
        // A taller visible area shows more rows; a wider one as many as the design.
        if (v.height > 768) {
            EXPECT_GT(rowsInView(), designRows);
        } else {
            EXPECT_EQ(rowsInView(), designRows);
        }
        // No bars: the palette's strip at the left edge and the run controls' panel at the right.
        const Size frame = harness.frameSize();
        const Color4B left = harness.framePixel(1, static_cast<int>(frame.height / 2));
        const Color4B right =
            harness.framePixel(static_cast<int>(frame.width) - 2, static_cast<int>(frame.height / 2));
        EXPECT_FALSE(left.r == 0 && left.g == 0 && left.b == 0) << "a bar at the left";
        EXPECT_FALSE(right.r == 0 && right.g == 0 && right.b == 0) << "a bar at the right";
    }
}

TEST_F(FieldWindowTest, AnEditorOpenedInAWideWindowIsLaidOutAsOneResizedToIt) {
    harness.resizeWindow(1920, 1080);
    open();
    expectPartsAtTheEdges();
    EXPECT_NEAR(worldRect(field->run->playButton).getMaxX(), visible().width - 30, 0.01);
}

// A click at the window pixel where a button is drawn reaches that button.
TEST_F(FieldWindowTest, ClicksLandWhereTheButtonsAreDrawn) {
    open();
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        harness.resizeWindow(c.width, c.height);
        harness.step(1);
        ASSERT_FALSE(field->settings->settingsBarOpen);
        const Rect button = worldRect(field->settings->settingsButton);
        const Vec2 pixel = harness.view()->designToFrame(Vec2(button.getMidX(), button.getMidY()));
        ASSERT_LT(pixel.x, harness.frameSize().width);
        harness.clickFramePixel(pixel);
        pass(0.3f);
        EXPECT_TRUE(field->settings->settingsBarOpen);
        // Closed again for the next size, by the same button where it now is.
        const Rect moved = worldRect(field->settings->settingsButton);
        harness.clickFramePixel(harness.view()->designToFrame(Vec2(moved.getMidX(), moved.getMidY())));
        pass(0.3f);
        EXPECT_FALSE(field->settings->settingsBarOpen);
    }
}

// The program as text and the board on screen open at the right edge, and keep to it.
TEST_F(FieldWindowTest, TheProgramTextAndTheBoardOnScreenKeepToTheRightEdge) {
    open();
    harness.resizeWindow(1920, 1080);
    harness.step(1);
    field->openProgramView();
    pass(0.4f);
    const float textGap = 1024 - 846; // the design leaves the run controls this much room
    ASSERT_NE(field->programView, nullptr);
    EXPECT_NEAR(worldRect(field->programView).getMaxX(), visible().width - textGap, 0.01);

    harness.resizeWindow(2560, 1080);
    harness.step(1);
    ASSERT_NE(field->programView, nullptr);
    EXPECT_TRUE(field->isProgramViewOpen());
    EXPECT_NEAR(worldRect(field->programView).getMaxX(), visible().width - textGap, 0.01);
    field->closeProgramView();
    pass(0.4f);

    field->simulator->run();
    pass(0.4f);
    ASSERT_NE(field->simulator->panel(), nullptr);
    EXPECT_NEAR(worldRect(field->simulator->panel()).getMaxX(), visible().width, 0.5);
    harness.resizeWindow(1280, 720);
    pass(0.4f);
    EXPECT_NEAR(worldRect(field->simulator->panel()).getMaxX(), visible().width, 0.5);
    field->simulator->close(false);
}

// The thumbnail shows the program as the design's screen would, whatever the window: the browser
// shows every program alike.
TEST_F(FieldWindowTest, TheThumbnailIsTheSameInEveryWindow) {
    open();
    field->saveField();
    pass(0.1f);
    CardSprite* card =
        field->fieldView->placeCard(kLed1, kBasic, field->fieldView->rowPoint(0) + Vec2(100, 0), 255);
    field->fieldView->connectWhereItLies(card);
    ASSERT_EQ(cardOn(0), card);
    const std::string image = saved(field->currentData->imagepath).string();
    const auto capture = [&] {
        bool written = false;
        field->captureThumbnail([&written] { written = true; });
        pass(testing_support::Harness::kFrame * 2);
        EXPECT_TRUE(written);
        std::vector<std::uint8_t> pixels;
        SDL_Surface* loaded = IMG_Load(image.c_str());
        if (loaded == nullptr) return pixels;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (rgba == nullptr) return pixels;
        for (int y = 0; y < rgba->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
            pixels.insert(pixels.end(), row, row + rgba->w * 4);
        }
        SDL_FreeSurface(rgba);
        return pixels;
    };
    const std::vector<std::uint8_t> design = capture();
    ASSERT_FALSE(design.empty());
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        harness.resizeWindow(c.width, c.height);
        harness.step(1);
        const std::vector<std::uint8_t> seen = capture();
        ASSERT_EQ(seen.size(), design.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (std::abs(int(seen[i]) - int(design[i])) > 8) ++differing;
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
} // namespace field_test
