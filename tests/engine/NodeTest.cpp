/*
 * Tests the engine's node layer against a recording renderer and a fake graphics backend supplied
 * by the EngineTest fixture. The tests cover transforms and bounding boxes, draw order, cascading
 * opacity and colour, sprites and the texture cache, lazily drawn labels, atlas labels, and the
 * letterbox and expand resolution policies. They also cover scissor clipping and removing
 * children. Most tests build nodes under the fixture's scene and call step() to draw a frame. They
 * then read what reached the renderer (view->renderer) or the backend (backend.loaded,
 * backend.texts).
 */
#include "engine/Node.h"

#include "EngineTestFixture.h"
#include "engine/ClippingRectangleNode.h"
#include "engine/EventListener.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;
using testing_support::RecordingRenderer;

namespace {

// Compares each component on its own within the tolerance; the default 1e-3 absorbs the rounding
// that sines and cosines bring into rotated results.
void expectNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A rectangle matches when its origin and both sides do, each within the same tolerance.
void expectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    expectNear(actual.origin, expected.origin, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// Returns a bare node of the given content size with no parent; tests that need it drawn or placed
// in the world add it to the scene themselves.
Node* box(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

} // namespace

using NodeTest = EngineTest;

// The bounding box is the content rectangle run through the node's full transform (anchor, scale,
// rotation, position) and then made axis aligned again.
TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    struct Case {
        const char* name;
        Vec2 anchor;
        bool ignoreAnchor;
        float scaleX, scaleY, rotation;
        Rect expected;
    };
    // Worked for the 40 by 20 box at (100, 50): a centre anchor moves the box back by half its
    // size, to (80, 40). Scale 2 by 0.5 makes it 80 by 10, at (100 - 40, 50 - 5). A clockwise
    // quarter turn about the centre swaps the sides around (100, 50), giving (90, 30, 20, 40).
    // Turning about the corner swings the box below the position, to y 10. A scale of -1 flips it
    // to the left, to x 60.
    const std::vector<Case> cases = {
        {"bottom-left anchor", {0, 0}, false, 1, 1, 0, {100, 50, 40, 20}},
        {"centre anchor", {0.5f, 0.5f}, false, 1, 1, 0, {80, 40, 40, 20}},
        {"centre anchor scaled", {0.5f, 0.5f}, false, 2, 0.5f, 0, {60, 45, 80, 10}},
        {"ignoring the anchor", {0.5f, 0.5f}, true, 1, 1, 0, {100, 50, 40, 20}},
        {"quarter turn clockwise about the centre", {0.5f, 0.5f}, false, 1, 1, 90, {90, 30, 20, 40}},
        {"quarter turn about the corner", {0, 0}, false, 1, 1, 90, {100, 10, 20, 40}},
        {"negative scale mirrors", {0, 0}, false, -1, 1, 0, {60, 50, 40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each case keeps one case's anchor, scale or rotation from leaking into
        // the next.
        Node* node = box(40, 20);
        node->setAnchorPoint(c.anchor);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        node->setScale(c.scaleX, c.scaleY);
        node->setRotation(c.rotation);
        node->setPosition(100, 50);
        expectNear(node->getBoundingBox(), c.expected);
    }
}

// Each level applies its own transform. For example, the container maps its (200, 300) to (50 +
// 0.5 * 200, -100 + 0.5 * 300), which is (150, 50) in the world.
TEST_F(NodeTest, WorldAndNodeSpaceConvertBothWaysThroughNestedTransforms) {
    // A zoomed, moved container inside a layer, and a rotated child in it.
    Node* container = box(1000, 1000);
    container->setPosition(50, -100);
    container->setScale(0.5f);
    scene->addChild(container);
    Node* card = box(40, 20);
    card->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    card->setPosition(200, 300);
    card->setRotation(90);
    container->addChild(card);

    // The container keeps the default bottom-left anchor, so only its position and scale act here.
    expectNear(container->convertToWorldSpace(Vec2(200, 300)), Vec2(150, 50));
    expectNear(container->convertToNodeSpace(Vec2(150, 50)), Vec2(200, 300));
    // The card's top-left corner: (0, 20) in the card, turned clockwise about its centre.
    expectNear(card->convertToWorldSpace(Vec2(0, 20)), Vec2(50 + 0.5f * 210, -100 + 0.5f * 320));
    // A round trip through world space must return the same local point; this checks that the
    // inverse transform matches the forward one through both levels.
    expectNear(card->convertToNodeSpace(card->convertToWorldSpace(Vec2(7, 3))), Vec2(7, 3));
    // The AR variants measure local points from the anchor rather than the bottom-left corner. The
    // card's centre anchor sits at container (200, 300), which is world (150, 50).
    expectNear(card->convertToWorldSpaceAR(Vec2::ZERO), Vec2(150, 50));
    expectNear(card->convertToNodeSpaceAR(Vec2(150, 50)), Vec2::ZERO);
}

// A rotation about the y axis is seen flat on screen, so only the horizontal extent changes, by
// the cosine of the angle.
TEST_F(NodeTest, ACardFlipIsAHorizontalScaleByTheCosineOfTheYAngle) {
    Node* card = box(100, 60);
    card->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    card->setPosition(500, 300);
    card->setRotation3D(Vec3(0, 60, 0));
    // cos 60 = 0.5 makes the 100-wide card 50 wide, still centred on x 500, so it starts at 475.
    // The height of 60 is untouched: 300 - 30 = 270.
    expectNear(card->getBoundingBox(), Rect(475, 270, 50, 60));
    card->setRotation3D(Vec3(0, 90, 0));
    // At 90 degrees the card is edge-on, so the box has no width left.
    EXPECT_NEAR(card->getBoundingBox().size.width, 0.0f, 1e-3f);
    // At 180 degrees the local bottom-left (0, 0) lies 50 left of and 30 below the centre;
    // mirrored, it lands 50 to the right, at (550, 270).
    card->setRotation3D(Vec3(0, 180, 0));
    // Seen from behind: full width, mirrored.
    expectNear(card->convertToWorldSpace(Vec2(0, 0)), Vec2(550, 270));
}

// Children are sorted by local z-order before drawing. Nodes with equal z keep the order in which
// they got that z.
TEST_F(NodeTest, ChildrenDrawInZOrderWithTiesInOrderOfAdding) {
    std::vector<Node*> nodes;
    const int zs[] = {0, -1, 0, 2, -1, 0};
    for (int z : zs) {
        // The red channel carries the node's index, so the order of drawn quads can be read back
        // as indices.
        Node* n = LayerColor::create(Color4B(static_cast<std::uint8_t>(nodes.size()), 0, 0, 255), 10, 10);
        scene->addChild(n, z);
        nodes.push_back(n);
    }
    step(1);
    std::vector<int> drawn;
    for (const auto& quad : view->renderer.lastFrameQuads())
        drawn.push_back(quad.color.r);
    // z values {0, -1, 0, 2, -1, 0}: the two -1 nodes (1, 4) come first, then the zeros in adding
    // order (0, 2, 5), then the 2 (3).
    EXPECT_EQ(drawn, (std::vector<int>{1, 4, 0, 2, 5, 3}));

    // Reordering to an equal z-order puts the node last among its equals.
    nodes[0]->setLocalZOrder(1);
    // Going to 1 and back to 0 makes node 0 rejoin z 0 after nodes 2 and 5, so it now draws last
    // among them.
    nodes[0]->setLocalZOrder(0);
    step(1);
    drawn.clear();
    for (const auto& quad : view->renderer.lastFrameQuads())
        drawn.push_back(quad.color.r);
    EXPECT_EQ(drawn, (std::vector<int>{1, 4, 2, 5, 0, 3}));
}

// A node's displayed opacity and colour are its own, multiplied by its parent's displayed values
// only when that parent has cascading switched on.
TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);

    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "no cascade by default";
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child does not cascade";
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    // Both levels now cascade: 128 * 128 / 255 rounds to 64.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    parent->setOpacity(255);
    // With the parent back at 255, only the child's own 128 remains.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 128, 0));
    child->setColor(Color3B(128, 255, 255));
    // Channel by channel: 128 * 255 / 255 = 128, 255 * 128 / 255 = 128, 255 * 0 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));

    // A child added later takes the cascade; one removed loses it.
    Node* late = Node::create();
    parent->setOpacity(100);
    parent->addChild(late);
    // Adding the child passes the parent's current displayed opacity down to it at once.
    EXPECT_EQ(late->getDisplayedOpacity(), 100);
    parent->removeChild(late);
    // Removing the child resets its displayed opacity to its own 255.
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
}

// With a content scale of 2, a texture's pixel size is halved to give the sprite's content size in
// design units.
TEST_F(NodeTest, SpritesUseDesignSizeAtContentScaleTwoAndDrawTheirQuad) {
    const std::string path = image("r_card.png", 200, 120);
    // image() writes a 200 by 120 pixel file into the test directory and returns its path.
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(100, 60));
    sprite->setPosition(300, 200);
    sprite->setOpacity(192);
    scene->addChild(sprite);
    step(1);
    const auto quads = view->renderer.lastFrameQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, sprite->getTexture());
    // The quad's texture rectangle is in pixels, the whole 200 by 120 image.
    EXPECT_EQ(quads[0].rect, Rect(0, 0, 200, 120));
    // The sprite's default centred anchor puts its corners at (300 - 50, 200 - 30) and (300 + 50,
    // 200 + 30).
    expectNear(quads[0].corners[0], Vec2(250, 170));
    expectNear(quads[0].corners[2], Vec2(350, 230));
    EXPECT_EQ(quads[0].color, Color4B(255, 255, 255, 192));

    // The cache shares the texture; a texture rectangle shows part of it.
    Sprite* part = Sprite::create(path, Rect(10, 0, 20, 30));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getTexture(), sprite->getTexture());
    // The content size is the size of the requested rectangle.
    EXPECT_EQ(part->getContentSize(), Size(20, 30));
    // Both sprites were made from one path, and the backend read the file only once.
    EXPECT_EQ(backend.loaded.size(), 1u);

    // setTexture by name swaps the image and its size; a missing file changes nothing.
    const std::string other = image("r_back.png", 100, 100);
    sprite->setTexture(other);
    EXPECT_EQ(sprite->getContentSize(), Size(50, 50));
    // Here the file is missing, so the texture and size set before stay in place.
    sprite->setTexture(dir.str() + "missing.png");
    EXPECT_EQ(sprite->getContentSize(), Size(50, 50));
    EXPECT_EQ(Sprite::create(dir.str() + "missing.png"), nullptr);
}

// The cache maps a path key to a loaded texture and returns the same texture for repeated adds of
// that key.
TEST_F(NodeTest, TextureCacheForgetsARemovedKeySoTheFileIsReadAgain) {
    const std::string path = image("thumb.png", 570, 570);
    TextureCache* cache = director->getTextureCache();
    Texture2D* first = cache->addImage(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage(path), first);
    cache->removeTextureForKey(path);
    EXPECT_EQ(cache->getTextureForKey(path), nullptr);
    // Rewrites the file at a new size; only a removed key makes the cache read the file again, so
    // the 100-pixel width proves a fresh load.
    image("thumb.png", 100, 100);
    Texture2D* again = cache->addImage(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getPixelsWide(), 100);
    // Two loads: the first add and the one after the key was removed.
    EXPECT_EQ(backend.loaded.size(), 2u);
}

// A label records its font and alignment on creation, but draws its text through the backend only
// when its size or a frame needs it.
TEST_F(NodeTest, LabelsRasteriseLazilyWithTheirStyle) {
    Label* label = Label::createWithSystemFont("Search ...", "Helvetica", 12, Size(100, 30),
                                               TextHAlignment::LEFT, TextVAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    // backend.texts records each rasterisation request, so its length counts how many times text
    // was drawn.
    EXPECT_TRUE(backend.texts.empty()) << "nothing is drawn before it is needed";
    EXPECT_EQ(label->getString(), "Search ...");
    // Asking for the content size is what triggers the first rasterisation; the assertion after it
    // depends on this order.
    EXPECT_EQ(label->getContentSize(), Size(100, 30));
    ASSERT_EQ(backend.texts.size(), 1u);
    EXPECT_EQ(backend.texts[0].fontName, "Helvetica");
    EXPECT_FALSE(backend.texts[0].fontIsFile);
    EXPECT_EQ(backend.texts[0].vAlign, TextVAlignment::CENTER);
    // The label asks the backend to draw at the view's content scale of 2.
    EXPECT_EQ(backend.texts[0].contentScale, 2.0f);

    // Several changes before a frame make one rasterisation.
    label->setString("COM3");
    label->setString("COM4");
    // These three changes only mark the label for redrawing.
    label->setAlignment(TextHAlignment::CENTER);
    scene->addChild(label);
    // The frames drawn here settle all pending changes with one request, carrying the last string
    // and alignment.
    step(2);
    ASSERT_EQ(backend.texts.size(), 2u);
    EXPECT_EQ(backend.texts[1].text, "COM4");
    EXPECT_EQ(backend.texts[1].hAlign, TextHAlignment::CENTER);

    // Without dimensions the size is the text's own.
    Label* console = Label::createWithSystemFont("", "HiraKakuProN-W6", 20);
    // An empty string with no fixed dimensions measures as zero.
    EXPECT_EQ(console->getContentSize(), Size::ZERO);
    console->setString("10 LED 1\n20 WAIT 60");
    // Without dimensions the size comes from the backend's measure of the text.
    EXPECT_EQ(console->getContentSize(), Size(100, 50));

    // A TTF label needs its file.
    EXPECT_EQ(Label::createWithTTF("", dir.str() + "fonts/none.ttf", 20), nullptr);
    const std::string font = dir.str() + "mono.ttf";
    // Writes a file at the font path, so that createWithTTF finds the file this time.
    testing_support::FakeGraphicsBackend::writePngHeader(font, 1, 1);
    Label* mono = Label::createWithTTF("A", font, 20);
    ASSERT_NE(mono, nullptr);
    // Forces rasterisation, so the last recorded request belongs to this label.
    mono->getContentSize();
    EXPECT_TRUE(backend.texts.back().fontIsFile);
    EXPECT_EQ(backend.texts.back().fontName, font);
}

// An atlas label maps each character to a fixed-size cell of one image, counting from the start
// character, with the cells read row by row.
TEST_F(NodeTest, LabelAtlasDrawsOneCellPerCharacter) {
    // Cells of 9 by 11 design units: 18 by 22 pixels, ten to a row.
    const std::string atlas = image("r_field_num.png", 180, 44);
    // The start character '0' is cell 0, so '1' is cell 1 and '2' is cell 2.
    LabelAtlas* label = LabelAtlas::create("120", atlas, 9, 11, '0');
    ASSERT_NE(label, nullptr);
    // Three characters of 9 units each: 27 wide, 11 high.
    EXPECT_EQ(label->getContentSize(), Size(27, 11));
    scene->addChild(label);
    step(1);
    const auto quads = view->renderer.lastFrameQuads();
    ASSERT_EQ(quads.size(), 3u);
    // Cell 1 starts at 1 * 18 = 18 pixels in row 0; cell 2 starts at 36.
    EXPECT_EQ(quads[0].rect, Rect(18, 0, 18, 22));
    EXPECT_EQ(quads[1].rect, Rect(36, 0, 18, 22));
    EXPECT_EQ(quads[2].rect, Rect(0, 0, 18, 22));
    // The third character sits 2 * 9 = 18 design units from the label's left edge.
    expectNear(quads[2].corners[0], Vec2(18, 0));

    label->setString(":"); // the eleventh cell, on the second row
    step(1);
    // ':' follows '9' in ASCII, so it is cell 10: 10 / 10 gives row 1 (22 pixels down) and 10 % 10
    // gives column 0.
    EXPECT_EQ(view->renderer.lastFrameQuads().at(0).rect, Rect(0, 22, 18, 22));
    // An atlas image that cannot be loaded yields no label.
    EXPECT_EQ(LabelAtlas::create("1", dir.str() + "none.png", 9, 11, '0'), nullptr);
}

// SHOW_ALL scales the 1024 by 768 design area by the smaller of the two frame-to-design ratios and
// centres it, leaving bars on the other axis.
TEST_F(NodeTest, LetterBoxShowsTheWholeDesignAreaAndMapsPointsBack) {
    view->setFrameSize(1600, 900);
    // min(1600 / 1024, 900 / 768) = 900 / 768 = 1.171875.
    EXPECT_FLOAT_EQ(view->getScaleX(), 900.0f / 768.0f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 900.0f / 768.0f);
    const Rect viewPort = view->getViewPortRect();
    EXPECT_NEAR(viewPort.size.width, 1200, 1e-3);
    // 1024 * 1.171875 = 1200 wide, with (1600 - 1200) / 2 = 200 on each side.
    EXPECT_NEAR(viewPort.origin.x, 200, 1e-3);
    EXPECT_NEAR(viewPort.origin.y, 0, 1e-3);
    // The window's top-left corner of the design area is design (0, 768); its centre the centre.
    expectNear(view->convertFramePointToDesign(Vec2(200, 0)), Vec2(0, 768));
    // Frame y grows downward and design y grows upward. (800, 450) is 600 / 1.171875 = 512 from
    // the bar, and 768 - 450 / 1.171875 = 384.
    expectNear(view->convertFramePointToDesign(Vec2(800, 450)), Vec2(512, 384));
    // The design's bottom-right maps to 200 + 1200 = 1400 and the frame's bottom edge, 900.
    expectNear(view->designToFrame(Vec2(1024, 0)), Vec2(1400, 900));
    EXPECT_EQ(director->getVisibleSize(), Size(1024, 768));

    view->setFrameSize(800, 1000); // bars at top and bottom
    // Here the scale is 800 / 1024 = 0.78125, the height 768 * 0.78125 = 600, and the bars (1000 -
    // 600) / 2 = 200 each.
    EXPECT_NEAR(view->getViewPortRect().origin.y, 200, 1e-3);
    // Frame (0, 800) is the bottom-left of the viewport, 200 above the frame's bottom edge.
    expectNear(view->convertFramePointToDesign(Vec2(0, 800)), Vec2(0, 0));
}

// EXPAND: the design area at the scale that shows it whole, and the rest of the window shown too,
// origin at the window's bottom-left corner, no bars; each change of the visible size is told once.
TEST_F(NodeTest, ExpandShowsTheWholeWindowAndTellsEachChangeOfTheVisibleSize) {
    // Counts the notifications sent under GLView::EVENT_VISIBLE_SIZE_CHANGED.
    int told = 0;
    dispatcher()->addEventListenerWithFixedPriority(
        EventListenerCustom::create(GLView::EVENT_VISIBLE_SIZE_CHANGED, [&told](EventCustom*) { ++told; }),
        1);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXPAND);
    EXPECT_EQ(told, 0) << "a 4:3 window shows the design size as before";
    EXPECT_EQ(director->getVisibleSize(), Size(1024, 768));

    struct Case {
        Size frame;
        Size visible;
    };
    // The visible size is the frame divided by the SHOW_ALL scale. At 1600 by 900 the scale is 900
    // / 768, so the width is 1600 * 768 / 900 ≈ 1365.3. At 1000 by 1500 the scale is 1000 / 1024,
    // so the height is 1536.
    const Case cases[] = {
        {Size(1600, 900), Size(1600 * 768.0f / 900, 768)},     // 16:9: wider
        {Size(2560, 1080), Size(2560 * 768.0f / 1080, 768)},   // 21:9
        {Size(1000, 1500), Size(1024, 1500 * 1024.0f / 1000)}, // tall: more rows
        {Size(512, 384), Size(1024, 768)},                     // 4:3, half the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.width);
        const int before = told;
        view->setFrameSize(c.frame.width, c.frame.height);
        EXPECT_NEAR(director->getVisibleSize().width, c.visible.width, 1e-2);
        EXPECT_NEAR(director->getVisibleSize().height, c.visible.height, 1e-2);
        EXPECT_EQ(view->getViewPortRect(), Rect(0, 0, c.frame.width, c.frame.height)) << "no bars";
        // The same scale SHOW_ALL would pick, but no viewport offset is added.
        const float scale = std::min(c.frame.width / 1024, c.frame.height / 768);
        EXPECT_FLOAT_EQ(view->getScaleX(), scale);
        // The window's corners are the visible area's; design points keep their size on screen.
        expectNear(view->convertFramePointToDesign(Vec2(0, c.frame.height)), Vec2(0, 0));
        const Size visible = director->getVisibleSize();
        expectNear(view->convertFramePointToDesign(Vec2(c.frame.width, 0)),
                   Vec2(visible.width, visible.height), 1e-2f);
        // Design (100, 100) scales to 100 * scale from the frame's bottom-left, and frame y is
        // counted down from the top.
        expectNear(view->designToFrame(Vec2(100, 100)), Vec2(100 * scale, c.frame.height - 100 * scale));
        EXPECT_EQ(told, before + 1);
        // Setting the same frame size again must not send a second notification.
        view->setFrameSize(c.frame.width, c.frame.height);
        EXPECT_EQ(told, before + 1) << "the same size again is no change";
    }

    // Back to SHOW_ALL: the design area, with bars.
    view->setFrameSize(1600, 900);
    // The frame stays 1600 by 900, so SHOW_ALL brings back the 200-pixel bars.
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getVisibleSize(), Size(1024, 768));
    EXPECT_NEAR(view->getViewPortRect().origin.x, 200, 1e-3);
}

// Children drawn inside the region only; inside another clip, inside both; the clip before is put
// back after them.
TEST_F(NodeTest, AClippingRectangleNodeClipsItsChildrenWithinTheClipInForce) {
    // The clipping region is in the node's local space and is transformed with it, like its
    // children.
    auto* clip = ClippingRectangleNode::create(Rect(10, 20, 100, 50));
    clip->setPosition(200, 300);
    clip->setScale(2.0f);
    clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 500, 500));
    scene->addChild(clip);

    // Keeps only the scissor set and clear operations from everything the renderer recorded, in
    // order.
    const auto scissors = [this] {
        std::vector<RecordingRenderer::Op> found;
        for (const auto& op : view->renderer.ops)
            if (op.kind == RecordingRenderer::Kind::SCISSOR ||
                op.kind == RecordingRenderer::Kind::CLEAR_SCISSOR)
                found.push_back(op);
        return found;
    };
    // Clears earlier operations, so that the first scissor found belongs to this frame.
    view->renderer.clear();
    step(1);
    auto ops = scissors();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, RecordingRenderer::Kind::SCISSOR);
    // Local (10, 20, 100, 50) scaled by 2 and moved by (200, 300) gives (220, 340, 200, 100).
    EXPECT_EQ(ops[0].rect, Rect(220, 340, 200, 100)); // the region in world space
    EXPECT_EQ(ops[1].kind, RecordingRenderer::Kind::CLEAR_SCISSOR);

    // Within an outer clip: the overlap, then the outer clip again.
    view->renderer.clear();
    view->setScissorInPoints(0, 0, 300, 400);
    // Visiting the clip directly, with an identity parent transform, keeps the outer scissor set
    // just before in force.
    clip->visit(&view->renderer, AffineTransform::IDENTITY, 0);
    ops = scissors();
    ASSERT_EQ(ops.size(), 3u);
    // x from 220 to 300 gives 80, y from 340 to 400 gives 60: the overlap of both clips.
    EXPECT_EQ(ops[1].rect, Rect(220, 340, 80, 60));
    EXPECT_EQ(ops[2].rect, Rect(0, 0, 300, 400));
    // Afterwards the view's scissor state is the outer clip again.
    EXPECT_EQ(view->getScissorRect(), Rect(0, 0, 300, 400));

    // Outside it: nothing of the children may show.
    view->renderer.clear();
    view->setScissorInPoints(0, 0, 100, 100);
    clip->visit(&view->renderer, AffineTransform::IDENTITY, 0);
    ops = scissors();
    ASSERT_EQ(ops.size(), 3u);
    // The two rectangles do not meet, so the clip shrinks to zero size and nothing can draw.
    EXPECT_EQ(ops[1].rect.size, Size(0, 0));
    // Switches the outer clip off so that the next frame starts unclipped.
    view->disableScissor();

    // Switched off, it draws like any node.
    clip->setClippingEnabled(false);
    view->renderer.clear();
    step(1);
    EXPECT_TRUE(scissors().empty());
}

// The view keeps the current scissor rectangle and on/off flag, and sends each change to the
// renderer as it is made.
TEST_F(NodeTest, ScissorStateIsKeptByTheViewAndForwardedInCallOrder) {
    EXPECT_FALSE(view->isScissorEnabled());
    view->setScissorInPoints(10, 20, 300, 400);
    EXPECT_TRUE(view->isScissorEnabled());
    EXPECT_EQ(view->getScissorRect(), Rect(10, 20, 300, 400));
    view->disableScissor();
    EXPECT_FALSE(view->isScissorEnabled());
    const auto& ops = view->renderer.ops;
    ASSERT_GE(ops.size(), 2u);
    // The last two operations are the set and then the clear, in call order.
    EXPECT_EQ(ops[ops.size() - 2].kind, RecordingRenderer::Kind::SCISSOR);
    EXPECT_EQ(ops[ops.size() - 2].rect, Rect(10, 20, 300, 400));
    EXPECT_EQ(ops.back().kind, RecordingRenderer::Kind::CLEAR_SCISSOR);
}

// Removing all children took one search of the list per child. They still leave in order, each
// once, and what an exit callback does to the list is kept.
TEST_F(NodeTest, RemovingAllChildrenExitsEachOnceAndKeepsWhatCallbacksAdd) {
    // A node that runs a test-supplied action after the base exit handling.
    struct Exiting : Node {
        std::function<void()> onExitDo;
        void onExit() override {
            // The base onExit runs first, so the node has already stopped running when the action
            // looks at the list.
            Node::onExit();
            if (onExitDo) onExitDo();
        }
    };
    Node* parent = Node::create();
    scene->addChild(parent);
    std::vector<std::string> exits;
    std::vector<RefPtr<Node>> kept;
    for (int i = 0; i < 5; ++i) {
        // kept holds a second reference to each child, so the children stay valid after the parent
        // lets them go.
        auto* child = createRef<Exiting>();
        child->setName("child" + std::to_string(i));
        child->onExitDo = [&exits, child] { exits.push_back(child->getName()); };
        // z values 4 down to 0, so sorting puts child4 first.
        parent->addChild(child, 4 - i);
        kept.emplace_back(child);
    }
    step(1); // sorted: child4 first
    Node* late = Node::create();
    late->setName("late");
    // The second to leave takes the third out itself and adds another child.
    static_cast<Exiting*>(kept[3].get())->onExitDo = [&] {
        exits.push_back("child3");
        // child2 is taken out while removeAllChildren is still running; it still exits exactly
        // once, in its place.
        parent->removeChild(kept[2].get());
        // late is added while removeAllChildren is still running; it is expected to survive as the
        // only child and to be running.
        parent->addChild(late);
    };
    parent->removeAllChildren();
    EXPECT_EQ(exits, (std::vector<std::string>{"child4", "child3", "child2", "child1", "child0"}));
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren().at(0), late);
    EXPECT_TRUE(late->isRunning());
    for (const RefPtr<Node>& child : kept) {
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_FALSE(child->isRunning());
        // One reference means the parent released every child, including the one removed from
        // inside the callback.
        EXPECT_EQ(child->getReferenceCount(), 1u) << child->getName(); // ours alone
    }
}
