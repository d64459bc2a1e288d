// The SDL backend drawing the engine's scenes headless, checked from the pixels it produced.
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/GraphicsBackend.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/sdl/GLViewImpl.h"
#include "engine/sdl/SdlGraphicsBackend.h"
#include "engine/sdl/SdlTexture.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using testing_support::Harness;
using testing_support::TempDir;

namespace {

const Color4B kRed{255, 0, 0, 255};
const Color4B kGreen{0, 255, 0, 255};
const Color4B kBlue{0, 0, 255, 255};
const Color4B kBlack{0, 0, 0, 255};

bool near(const Color4B& a, const Color4B& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string describe(const Color4B& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

#define EXPECT_PIXEL(harness, point, colour)                                                                 \
    do {                                                                                                     \
        const Color4B seen_ = (harness).pixelAt(point);                                                      \
        EXPECT_TRUE(near(seen_, colour)) << "at (" << (point).x << ", " << (point).y << ") saw "             \
                                         << describe(seen_) << ", expected " << describe(colour);            \
    } while (0)

// Writes a PNG of `w` by `h` pixels, each pixel from `paint(x, y)` (y down from the top row).
template <typename Paint>
std::string writeImage(const TempDir& dir, const std::string& name, int w, int h, Paint paint) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Color4B c = paint(x, y);
            const std::size_t i = static_cast<std::size_t>((y * w + x) * 4);
            rgba[i] = c.r;
            rgba[i + 1] = c.g;
            rgba[i + 2] = c.b;
            rgba[i + 3] = c.a;
        }
    }
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(getGraphicsBackend()->savePNG(path, w, h, rgba));
    return path;
}

std::string solidImage(const TempDir& dir, const std::string& name, int w, int h, Color4B c) {
    return writeImage(dir, name, w, h, [c](int, int) { return c; });
}

// 40 by 20 pixels: the top half green, the bottom half red on the left and blue on the right.
std::string quadrantImage(const TempDir& dir) {
    return writeImage(dir, "quadrants.png", 40, 20, [](int x, int y) {
        if (y < 10) return kGreen;
        return x < 20 ? kRed : kBlue;
    });
}

Scene* blackScene() {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBlack, 1024, 768));
    return scene;
}

TEST(SdlRender, SpriteSizeAndPlacementAtContentScaleTwo) {
    Harness harness;
    const TempDir dir;
    Scene* scene = blackScene();
    Sprite* sprite = Sprite::create(quadrantImage(dir));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(100, 200);
    scene->addChild(sprite);
    harness.runScene(scene);

    // 40 by 20 image pixels are 20 by 10 design units, centred on the position, y up.
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    EXPECT_PIXEL(harness, Vec2(91, 204), kGreen);
    EXPECT_PIXEL(harness, Vec2(109, 201), kGreen);
    EXPECT_PIXEL(harness, Vec2(91, 196), kRed);
    EXPECT_PIXEL(harness, Vec2(99, 195.5f), kRed);
    EXPECT_PIXEL(harness, Vec2(101, 196), kBlue);
    EXPECT_PIXEL(harness, Vec2(109, 196), kBlue);
    for (const Vec2 outside : {Vec2(89, 200), Vec2(110.5f, 200), Vec2(100, 194.5f), Vec2(100, 205.5f)}) {
        EXPECT_PIXEL(harness, outside, kBlack);
    }
}

TEST(SdlRender, ImagePixelsMapOneToOneOnATwiceLargeWindow) {
    Harness harness(2048, 1536);
    const TempDir dir;
    Scene* scene = blackScene();
    Sprite* sprite = Sprite::create(quadrantImage(dir));
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(100, 200);
    scene->addChild(sprite);
    harness.runScene(scene);

    // Design (100, 200) is window pixel (200, 1536 - 400); the sprite is 40 by 20 pixels.
    const int left = 200;
    const int top = 1536 - 400 - 20;
    EXPECT_TRUE(near(harness.framePixel(left, top), kGreen));
    EXPECT_TRUE(near(harness.framePixel(left + 39, top + 9), kGreen));
    EXPECT_TRUE(near(harness.framePixel(left, top + 10), kRed));
    EXPECT_TRUE(near(harness.framePixel(left + 19, top + 19), kRed));
    EXPECT_TRUE(near(harness.framePixel(left + 20, top + 19), kBlue));
    EXPECT_TRUE(near(harness.framePixel(left + 39, top + 10), kBlue));
    EXPECT_TRUE(near(harness.framePixel(left - 1, top + 15), kBlack));
    EXPECT_TRUE(near(harness.framePixel(left + 40, top + 15), kBlack));
    EXPECT_TRUE(near(harness.framePixel(left + 10, top - 1), kBlack));
    EXPECT_TRUE(near(harness.framePixel(left + 10, top + 20), kBlack));
}

TEST(SdlRender, PicturesAtHalfTheirPixelsAreAveragedWithAlphaWeighting) {
    Harness harness; // a design unit is one pixel, an image pixel half of one
    const TempDir dir;
    Scene* scene = blackScene();
    // Stripes one image pixel wide: averaged they are purple, where sampling would pick one.
    Sprite* stripes = Sprite::create(
        writeImage(dir, "stripes.png", 40, 40, [](int x, int) { return x % 2 == 0 ? kRed : kBlue; }));
    // White beside transparent: the edge stays white, half covered, not darkened by the
    // transparent pixels' colour.
    Sprite* edge = Sprite::create(writeImage(dir, "edge.png", 40, 40, [](int x, int) {
        return x % 2 == 0 ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
    }));
    ASSERT_NE(stripes, nullptr);
    ASSERT_NE(edge, nullptr);
    stripes->setPosition(100, 100);
    edge->setPosition(300, 100);
    scene->addChild(stripes);
    scene->addChild(edge);
    harness.runScene(scene);

    EXPECT_PIXEL(harness, Vec2(100.5f, 100.5f), (Color4B{128, 0, 128, 255}));
    EXPECT_PIXEL(harness, Vec2(300.5f, 100.5f), (Color4B{128, 128, 128, 255}));
}

TEST(SdlRender, RotatedAndMirroredSpritesKeepTheirPicture) {
    Harness harness;
    const TempDir dir;
    const std::string path = quadrantImage(dir);
    Scene* scene = blackScene();
    Sprite* turned = Sprite::create(path); // a quarter turn clockwise: the top goes right
    turned->setPosition(500, 400);
    turned->setRotation(90);
    scene->addChild(turned);
    Sprite* mirrored = Sprite::create(path);
    mirrored->setPosition(700, 400);
    mirrored->setFlippedX(true);
    scene->addChild(mirrored);
    Sprite* diamond = Sprite::create(solidImage(dir, "white.png", 40, 40, Color4B::WHITE));
    diamond->setPosition(300, 400);
    diamond->setRotation(45);
    scene->addChild(diamond);
    harness.runScene(scene);

    // 20 units square turned by 45 degrees: corners 14.1 units out along the axes.
    EXPECT_PIXEL(harness, Vec2(300, 400), Color4B::WHITE);
    EXPECT_PIXEL(harness, Vec2(300, 412), Color4B::WHITE);
    EXPECT_PIXEL(harness, Vec2(312, 400), Color4B::WHITE);
    EXPECT_PIXEL(harness, Vec2(291, 409), kBlack);
    EXPECT_PIXEL(harness, Vec2(309, 391), kBlack);

    EXPECT_PIXEL(harness, Vec2(503, 400), kGreen);
    EXPECT_PIXEL(harness, Vec2(497, 406), kRed);
    EXPECT_PIXEL(harness, Vec2(497, 394), kBlue);
    EXPECT_PIXEL(harness, Vec2(500, 412), kBlack);
    EXPECT_PIXEL(harness, Vec2(507, 400), kBlack);

    EXPECT_PIXEL(harness, Vec2(700, 403), kGreen);
    EXPECT_PIXEL(harness, Vec2(693, 397), kBlue);
    EXPECT_PIXEL(harness, Vec2(707, 397), kRed);
}

TEST(SdlRender, OpacityAndColourCascadeToChildren) {
    struct Case {
        const char* name;
        bool cascadeOpacity;
        bool cascadeColor;
        std::uint8_t childOpacity;
        Color4B expected; // white child, parent at opacity 128 and red, over black
    };
    const Case cases[] = {
        {"both cascade", true, true, 255, Color4B(128, 0, 0, 255)},
        {"opacity only", true, false, 255, Color4B(128, 128, 128, 255)},
        {"colour only", false, true, 255, Color4B(255, 0, 0, 255)},
        {"neither", false, false, 255, Color4B(255, 255, 255, 255)},
        {"child half too", true, true, 128, Color4B(64, 0, 0, 255)},
    };
    Harness harness;
    const TempDir dir;
    const std::string white = solidImage(dir, "white.png", 40, 40, Color4B::WHITE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = blackScene();
        Layer* parent = Layer::create();
        parent->setCascadeOpacityEnabled(c.cascadeOpacity);
        parent->setCascadeColorEnabled(c.cascadeColor);
        Sprite* child = Sprite::create(white);
        ASSERT_NE(child, nullptr);
        child->setPosition(300, 300);
        child->setOpacity(c.childOpacity);
        parent->addChild(child);
        parent->setOpacity(128);
        parent->setColor(Color3B(255, 0, 0));
        scene->addChild(parent);
        harness.runScene(scene);
        harness.step(1);
        EXPECT_PIXEL(harness, Vec2(300, 300), c.expected);
        EXPECT_PIXEL(harness, Vec2(330, 300), kBlack);
    }
}

// Clips its children to `clip` (world design units) within any clip already on, the way a
// scroll view does, and puts the outer clip back afterwards.
class ClipNode : public Node {
  public:
    static ClipNode* create(const Rect& clip) {
        auto* node = createRef<ClipNode>();
        node->clip_ = clip;
        return node;
    }
    void visit(Renderer* renderer, const AffineTransform& parentTransform, std::uint32_t flags) override {
        GLView* view = Director::getInstance()->getOpenGLView();
        const bool outerOn = view->isScissorEnabled();
        const Rect outer = view->getScissorRect();
        const Rect mine = outerOn ? clip_.intersection(outer) : clip_;
        view->setScissorInPoints(mine.origin.x, mine.origin.y, mine.size.width, mine.size.height);
        Node::visit(renderer, parentTransform, flags);
        if (outerOn) {
            view->setScissorInPoints(outer.origin.x, outer.origin.y, outer.size.width, outer.size.height);
        } else {
            view->disableScissor();
        }
    }

  private:
    Rect clip_;
};

LayerColor* colourAt(const Color4B& colour, const Rect& rect) {
    LayerColor* layer = LayerColor::create(colour, rect.size.width, rect.size.height);
    layer->setPosition(rect.origin);
    return layer;
}

TEST(SdlRender, NestedClipsIntersectAndRestore) {
    Harness harness;
    Scene* scene = blackScene();
    ClipNode* outer = ClipNode::create(Rect(100, 100, 400, 300)); // x 100..500, y 100..400
    ClipNode* inner = ClipNode::create(Rect(300, 200, 400, 400)); // x 300..700, y 200..600
    inner->addChild(colourAt(kRed, Rect(0, 0, 1024, 768)));
    outer->addChild(inner);
    // Drawn after the inner clip ends: only the outer clip applies.
    outer->addChild(colourAt(kGreen, Rect(0, 100, 1024, 50)));
    scene->addChild(outer);
    // Drawn after both: no clip.
    scene->addChild(colourAt(kBlue, Rect(900, 700, 50, 50)));
    // Clips that do not meet leave nothing to draw in.
    ClipNode* apart = ClipNode::create(Rect(600, 500, 100, 100));
    ClipNode* away = ClipNode::create(Rect(800, 500, 100, 100));
    away->addChild(colourAt(kRed, Rect(0, 0, 1024, 768)));
    apart->addChild(away);
    scene->addChild(apart);
    harness.runScene(scene);

    EXPECT_PIXEL(harness, Vec2(400, 300), kRed);
    EXPECT_PIXEL(harness, Vec2(301, 201), kRed);
    EXPECT_PIXEL(harness, Vec2(499, 399), kRed);
    EXPECT_PIXEL(harness, Vec2(250, 300), kBlack); // in the outer clip only
    EXPECT_PIXEL(harness, Vec2(600, 300), kBlack); // in the inner clip only
    EXPECT_PIXEL(harness, Vec2(400, 450), kBlack);
    EXPECT_PIXEL(harness, Vec2(150, 125), kGreen);
    EXPECT_PIXEL(harness, Vec2(450, 125), kGreen);
    EXPECT_PIXEL(harness, Vec2(50, 125), kBlack);
    EXPECT_PIXEL(harness, Vec2(550, 125), kBlack);
    EXPECT_PIXEL(harness, Vec2(925, 725), kBlue);
    for (const Vec2 p :
         {Vec2(650, 550), Vec2(850, 550), Vec2(750, 550), Vec2(0.5f, 0.5f), Vec2(1023.5f, 767.5f)}) {
        EXPECT_PIXEL(harness, p, kBlack);
    }
}

TEST(SdlRender, DrawingStaysInsideTheDesignAreaOfAWideWindow) {
    Harness harness(1600, 900);
    Scene* scene = Scene::create();
    // Far larger than the design area: the bars must stay empty anyway.
    scene->addChild(colourAt(kGreen, Rect(-500, -500, 2024, 1768)));
    harness.runScene(scene);

    const Rect viewport = harness.view()->getViewPortRect();
    EXPECT_FLOAT_EQ(viewport.origin.x, 200);
    EXPECT_FLOAT_EQ(viewport.size.width, 1200);
    EXPECT_FLOAT_EQ(viewport.size.height, 900);
    EXPECT_FLOAT_EQ(harness.view()->getScaleX(), 1200.0f / 1024);
    for (int y : {0, 450, 899}) {
        EXPECT_TRUE(near(harness.framePixel(0, y), kBlack));
        EXPECT_TRUE(near(harness.framePixel(199, y), kBlack));
        EXPECT_TRUE(near(harness.framePixel(200, y), kGreen));
        EXPECT_TRUE(near(harness.framePixel(1399, y), kGreen));
        EXPECT_TRUE(near(harness.framePixel(1400, y), kBlack));
        EXPECT_TRUE(near(harness.framePixel(1599, y), kBlack));
    }
}

TEST(SdlRender, RenderTextureSavesAPngOfTwiceItsDesignSize) {
    Harness harness;
    const TempDir dir;
    FileUtils::getInstance()->setWritablePath(dir.str());
    harness.runScene(blackScene());

    RefPtr<RenderTexture> texture = RenderTexture::create(285, 285);
    ASSERT_TRUE(texture);
    RefPtr<Node> red = colourAt(kRed, Rect(0, 0, 100, 100));
    RefPtr<Node> blue = colourAt(kBlue, Rect(185, 185, 100, 100));
    texture->begin();
    red->visit();
    blue->visit();
    texture->end();

    std::string written;
    ASSERT_TRUE(texture->saveToFile("thumb.png", Image::Format::PNG, true,
                                    [&](RenderTexture*, const std::string& path) { written = path; }));
    harness.step(2);
    ASSERT_EQ(written, dir.str() + "thumb.png");

    SDL_Surface* loaded = IMG_Load(written.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 570);
    EXPECT_EQ(image->h, 570);
    auto pixel = [image](int x, int y) {
        const auto* p = static_cast<const std::uint8_t*>(image->pixels) + y * image->pitch + x * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    // Design y up, image rows down: the red square is bottom-left, the blue one top-right.
    EXPECT_TRUE(near(pixel(5, 565), kRed));
    EXPECT_TRUE(near(pixel(199, 371), kRed));
    EXPECT_TRUE(near(pixel(565, 5), kBlue));
    EXPECT_TRUE(near(pixel(371, 199), kBlue));
    EXPECT_EQ(pixel(285, 285).a, 0); // untouched: transparent
    EXPECT_EQ(pixel(201, 369).a, 0);
    SDL_FreeSurface(image);
    FileUtils::getInstance()->setWritablePath("");
}

// The thumbnail's way: an opaque screen-sized texture drawn, scaled, into a 285 by 285 one
// through its sprite, then saved.
TEST(SdlRender, RenderTextureSpriteDrawsUprightIntoAnotherTexture) {
    Harness harness;
    const TempDir dir;
    FileUtils::getInstance()->setWritablePath(dir.str());
    harness.runScene(blackScene());

    RefPtr<RenderTexture> screen = RenderTexture::create(1024, 768, Texture2D::PixelFormat::RGB888);
    ASSERT_TRUE(screen);
    RefPtr<Node> red = colourAt(kRed, Rect(300, 0, 100, 100));
    RefPtr<Node> blue = colourAt(kBlue, Rect(800, 668, 100, 100));
    screen->begin();
    red->visit();
    blue->visit();
    screen->end();

    RefPtr<RenderTexture> thumb = RenderTexture::create(285, 285);
    ASSERT_TRUE(thumb);
    const float s = 285.0f / 768;
    thumb->begin();
    Sprite* sprite = screen->getSprite();
    sprite->setPosition(285 * 0.5f - s * 137, 285 * 0.5f);
    sprite->setScale(s);
    sprite->visit();
    thumb->end();

    bool written = false;
    thumb->saveToFile("thumb.png", Image::Format::PNG, true,
                      [&](RenderTexture*, const std::string&) { written = true; });
    harness.step(2);
    ASSERT_TRUE(written);
    SDL_Surface* loaded = IMG_Load((dir.str() + "thumb.png").c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    auto pixel = [image](int x, int y) {
        const auto* p = static_cast<const std::uint8_t*>(image->pixels) + y * image->pitch + x * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(near(pixel(60, 540), kRed)) << describe(pixel(60, 540));
    EXPECT_TRUE(near(pixel(430, 30), kBlue)) << describe(pixel(430, 30));
    EXPECT_TRUE(near(pixel(300, 300), kBlack)) << describe(pixel(300, 300));
    EXPECT_EQ(pixel(300, 300).a, 255); // the screen's texture is opaque
    EXPECT_EQ(pixel(5, 300).a, 255);
    EXPECT_EQ(pixel(567, 300).a, 0); // beyond the scaled screen: transparent
    SDL_FreeSurface(image);
    FileUtils::getInstance()->setWritablePath("");
}

TEST(SdlRender, PngWritesFailWholeWhenThePlaceIsWrong) {
    Harness harness;
    const TempDir dir;
    const std::vector<std::uint8_t> rgba(4 * 4 * 4, 255);
    GraphicsBackend* backend = getGraphicsBackend();
    // A folder where the file should be, and a folder that does not exist.
    std::filesystem::create_directory(dir.path() / "taken.png");
    EXPECT_FALSE(backend->savePNG((dir.path() / "taken.png").string(), 4, 4, rgba));
    EXPECT_FALSE(backend->savePNG((dir.path() / "missing" / "x.png").string(), 4, 4, rgba));
    EXPECT_FALSE(backend->savePNG((dir.path() / "short.png").string(), 4, 4, std::vector<std::uint8_t>(8)));
    // Nothing half-written is left behind.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(backend->savePNG((dir.path() / "ok.png").string(), 4, 4, rgba));
}

// Counts the bright pixels in a design rectangle of the last frame.
int inkIn(Harness& harness, const Rect& rect) {
    int ink = 0;
    for (float y = rect.getMinY() + 0.5f; y < rect.getMaxY(); y += 1.0f) {
        for (float x = rect.getMinX() + 0.5f; x < rect.getMaxX(); x += 1.0f) {
            const Color4B c = harness.pixelAt(Vec2(x, y));
            if (c.r + c.g + c.b > 300) ++ink;
        }
    }
    return ink;
}

TEST(SdlRender, LabelsDrawJapaneseAndLatinAndWrapInTheirWidth) {
    Harness harness;
    Scene* scene = blackScene();
    Label* line = Label::createWithSystemFont("日本語 ABC", "Arial", 20);
    line->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    line->setPosition(50, 600);
    scene->addChild(line);
    Label* wrapped = Label::createWithSystemFont("ながいなまえのプログラムをつくりました", "", 30,
                                                 Size(300, 0), TextHAlignment::CENTER, TextVAlignment::TOP);
    wrapped->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    wrapped->setPosition(50, 300);
    scene->addChild(wrapped);
    Label* centred = Label::createWithSystemFont("I", "Helvetica", 20, Size(300, 60), TextHAlignment::CENTER,
                                                 TextVAlignment::CENTER);
    centred->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    centred->setPosition(500, 100);
    scene->addChild(centred);
    harness.runScene(scene);

    const Size lineSize = line->getContentSize();
    EXPECT_GT(lineSize.width, 60);
    EXPECT_GE(lineSize.height, 20);
    ASSERT_NE(line->getTexture(), nullptr);
    EXPECT_EQ(line->getTexture()->getPixelsHigh(), static_cast<int>(lineSize.height * 2)); // sharp at 2x
    // The Japanese part and the Latin part both leave ink.
    EXPECT_GT(inkIn(harness, Rect(50, 600, lineSize.width / 2, lineSize.height)), 30);
    EXPECT_GT(inkIn(harness, Rect(50 + lineSize.width * 0.7f, 600, lineSize.width * 0.3f, lineSize.height)),
              10);

    // Wrapped to 300 wide: several lines, as wide as the box.
    const Size box = wrapped->getContentSize();
    EXPECT_EQ(box.width, 300);
    EXPECT_GT(box.height, 2 * 30);
    EXPECT_GT(inkIn(harness, Rect(50, 300, 300, 30)), 30); // the last line
    EXPECT_EQ(inkIn(harness, Rect(351, 300, 50, box.height)), 0);

    // One letter in the middle of its box.
    EXPECT_EQ(centred->getContentSize(), Size(300, 60));
    EXPECT_GT(inkIn(harness, Rect(640, 115, 20, 30)), 5);
    EXPECT_EQ(inkIn(harness, Rect(500, 100, 120, 60)), 0);
    EXPECT_EQ(inkIn(harness, Rect(680, 100, 120, 60)), 0);
}

} // namespace

namespace {

// Stripes one image pixel wide, red and blue: averaged they are purple, sampled one or the other.
std::string stripesImage(const TempDir& dir) {
    return writeImage(dir, "stripes.png", 40, 40, [](int x, int) { return x % 2 == 0 ? kRed : kBlue; });
}

} // namespace

// Smaller than half its pixels (a window smaller than the design) a picture is still drawn from
// its averaged half-size copy, not sampled from the full one.
TEST(SdlRender, PicturesAtLessThanHalfTheirPixelsAreDrawnFromTheAveragedCopy) {
    Harness harness;
    const TempDir dir;
    Scene* scene = blackScene();
    Sprite* stripes = Sprite::create(stripesImage(dir));
    ASSERT_NE(stripes, nullptr);
    stripes->setScale(0.5f); // 40 image pixels on 10 window pixels
    stripes->setPosition(100, 100);
    scene->addChild(stripes);
    harness.runScene(scene);
    for (const Vec2 at : {Vec2(97.5f, 100.5f), Vec2(100.5f, 100.5f), Vec2(102.5f, 97.5f)})
        EXPECT_PIXEL(harness, at, (Color4B{128, 0, 128, 255}));
}

// The full-size picture is made only once something draws it at more than half its pixels; it
// then shows every pixel, as the file has them.
TEST(SdlRender, TheFullSizePictureIsMadeWhenFirstDrawnLarger) {
    Harness harness;
    const TempDir dir;
    Scene* scene = blackScene();
    Sprite* stripes = Sprite::create(stripesImage(dir));
    ASSERT_NE(stripes, nullptr);
    auto* texture = dynamic_cast<SdlTexture*>(stripes->getTexture());
    ASSERT_NE(texture, nullptr);
    stripes->setPosition(100, 100);
    scene->addChild(stripes);
    harness.runScene(scene);
    EXPECT_FALSE(texture->hasFullSize());

    stripes->setScale(2.0f); // one image pixel on one window pixel
    harness.step(1);
    EXPECT_TRUE(texture->hasFullSize());
    EXPECT_PIXEL(harness, Vec2(80.5f, 100.5f), kRed);
    EXPECT_PIXEL(harness, Vec2(81.5f, 100.5f), kBlue);
}

// Pictures and the system font prepared before the window exists are what the backend then
// draws with; prepared and never taken, they are let go.
TEST(SdlRender, PreparedPicturesAndFontAreTakenOverByTheBackend) {
    const TempDir dir;
    const std::string path = (dir.path() / "prepared.png").string();
    // Written without a backend: SDL_image alone.
    const auto writeSolid = [&](Uint8 r, Uint8 g, Uint8 b) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
    };
    writeSolid(0, 255, 0);
    SdlGraphicsBackend::prepare({path});
    Harness harness;
    writeSolid(255, 0, 0); // too late: the green one was read
    Scene* scene = blackScene();
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    Label* label = Label::createWithSystemFont("Kestrel あ", "", 30);
    label->setPosition(300, 300);
    scene->addChild(label);
    harness.runScene(scene);
    EXPECT_PIXEL(harness, Vec2(100.5f, 100.5f), kGreen);
    EXPECT_GT(label->getContentSize().width, 60);

    SdlGraphicsBackend::prepare({});
    SdlGraphicsBackend::discardPrepared();
}
