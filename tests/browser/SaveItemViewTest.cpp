// Items of the browser on their own: one item in a horizontal scroll view, so that a drag that
// starts on the picture can be seen to scroll the row, or to be kept from it.
#include "BrowserFixture.h"
#include "browser/SaveItemAddView.h"
#include "browser/SaveItemSavedView.h"
#include "browser/SaveItemViewListener.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "support/Fixtures.h"
#include "widgets/FieldScrollView.h"

#include <fstream>
#include <functional>
#include <optional>

using namespace engine;

namespace {

struct Recorder : SaveItemViewListener {
    void onItemTap(SaveItemView*) override { heard.push_back("tap"); }
    void onItemTitleTap(SaveItemView*) override { heard.push_back("title"); }
    void onItemLongPress(SaveItemView*) override { heard.push_back("long"); }
    std::vector<std::string> heard;
};

// The item sits at x 300 of a 2000-wide row scrolled to -100: its picture spans x 200..500,
// y 234..534 on screen, its title hangs below y 214.
class SaveItemViewTest : public BrowserFixture {
  protected:
    void show(SaveItemView* shown) {
        item = shown;
        item->listener = &recorder;
        Scene* scene = Scene::create();
        row = FieldScrollView::create(Size(1024, 768));
        row->setScrollAxis(ScrollAxis::Horizontal);
        row->setContentSize(Size(2000, 768));
        row->addChild(item);
        item->setPosition(300, 0);
        row->setOffset(Vec2(-100, 0), false);
        scene->addChild(row);
        harness.runScene(scene);
    }

    Color4B pictureColour() { return harness.pixelAt(kPicture + Vec2(100, 100)); }

    static inline const Vec2 kPicture{350, 384};
    static inline const Vec2 kTitle{350, 200};
    Recorder recorder;
    FieldScrollView* row = nullptr;
    SaveItemView* item = nullptr;
};

TEST_F(SaveItemViewTest, ColumnLayout) {
    SaveData* record = addProgram("blink");
    show(SaveItemSavedView::create(record));
    EXPECT_EQ(item->getContentSize(), Size(300, 768));
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(item->selectedMark->getPosition(), Vec2(150, 384));
    EXPECT_FALSE(item->selectedMark->isVisible());
    EXPECT_EQ(item->thumbnailNode->getPosition(), Vec2(0, 234));
    EXPECT_EQ(item->thumbnailNode->getContentSize(), Size(300, 300));
    // The picture is drawn over the mark.
    EXPECT_EQ(item->getChildren().at(0), item->selectedMark);
    EXPECT_EQ(item->getChildren().at(1), item->thumbnailNode);
    ASSERT_EQ(item->thumbnailNode->getChildrenCount(), 1u);
    EXPECT_EQ(item->thumbnailNode->getChildren().at(0)->getPosition(), Vec2(150, 150));
    EXPECT_EQ(item->titleLabel->getString(), "blink");
    EXPECT_EQ(item->titleLabel->getAnchorPoint(), Vec2(0.5f, 1.0f));
    EXPECT_EQ(item->titleLabel->getPosition(), Vec2(150, 214));
    EXPECT_EQ(item->titleLabel->getDimensions(), Size(300, 0));
    EXPECT_EQ(item->titleLabel->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(item->titleLabel->getSystemFontSize(), 30);
    EXPECT_EQ(item->data, record);
}

TEST_F(SaveItemViewTest, NewProgramItemHasThePlaceholderAndItsTitle) {
    show(SaveItemAddView::create());
    EXPECT_EQ(item->data, nullptr);
    EXPECT_EQ(item->titleLabel->getString(), "Create new code");
    EXPECT_EQ(item->thumbnailNode->getChildrenCount(), 1u);
}

// A thumbnail rewritten since it was shown is read again, though the old one is cached.
TEST_F(SaveItemViewTest, ThumbnailIsReadAgainAfterItChanged) {
    show(SaveItemAddView::create());
    const Color4B placeholder = pictureColour();

    SaveData* record = addProgram("lights");
    auto* saved = SaveItemSavedView::create(record);
    show(saved);
    EXPECT_EQ(pictureColour(), placeholder); // no thumbnail written yet

    ASSERT_TRUE(writeThumbnail(record, SDL_Color{200, 30, 30, 255}));
    saved->setData(record);
    harness.step(1);
    EXPECT_EQ(pictureColour(), (Color4B{200, 30, 30, 255}));

    ASSERT_TRUE(writeThumbnail(record, SDL_Color{30, 200, 30, 255}));
    show(SaveItemSavedView::create(record));
    EXPECT_EQ(pictureColour(), (Color4B{30, 200, 30, 255}));
}

// A thumbnail linked to another file (the browser showed one linked to /etc/passwd) or far larger
// than any thumbnail (a 68-byte PNG claiming 30000 x 30000 took 3.5 GB) shows the placeholder.
TEST_F(SaveItemViewTest, HostileThumbnailsShowThePlaceholder) {
    show(SaveItemAddView::create());
    const Color4B placeholder = pictureColour();
    const testing_support::TempDir elsewhere;

    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> lay;
    };
    const std::vector<Case> cases = {
        {"linked to a picture elsewhere",
         [&](const std::filesystem::path& thumbnail) {
             std::filesystem::rename(thumbnail, elsewhere.path() / "picture.png");
             std::filesystem::create_symlink(elsewhere.path() / "picture.png", thumbnail);
         }},
        {"a header claiming 30000 x 30000",
         [](const std::filesystem::path& thumbnail) {
             std::ofstream(thumbnail, std::ios::binary | std::ios::trunc)
                 << testing_support::fixtureBytes("damaged/thumbnail-claims-30000x30000.png");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveData* record = addProgram(c.name);
        ASSERT_TRUE(writeThumbnail(record, SDL_Color{200, 30, 30, 255}));
        c.lay(manager()->getImageFullPath(record));
        show(SaveItemSavedView::create(record));
        EXPECT_EQ(pictureColour(), placeholder);
    }
}

// Two items showing one program share its cached thumbnail: it leaves the cache with the last.
TEST_F(SaveItemViewTest, ThumbnailLeavesTheCacheWithItsLastItem) {
    SaveData* record = addProgram("lights");
    ASSERT_TRUE(writeThumbnail(record, SDL_Color{200, 30, 30, 255}));
    const std::string key = manager()->getImageFullPath(record);
    TextureCache* cache = Director::getInstance()->getTextureCache();

    const RefPtr<SaveItemSavedView> first(SaveItemSavedView::create(record));
    RefPtr<SaveItemSavedView> second(SaveItemSavedView::create(record));
    ASSERT_NE(cache->getTextureForKey(key), nullptr);
    second = nullptr; // destroyed
    AutoreleasePool::getInstance()->clear();
    EXPECT_NE(cache->getTextureForKey(key), nullptr);

    first->releaseThumbnail();
    EXPECT_EQ(cache->getTextureForKey(key), nullptr);
    EXPECT_EQ(first->thumbnailNode->getChildrenCount(), 0u);
    first->releaseThumbnail(); // twice is harmless

    // Shown again, it is read again.
    first->setData(record);
    EXPECT_NE(cache->getTextureForKey(key), nullptr);
    first->setData(addProgram("dark")); // no thumbnail: the placeholder
    EXPECT_EQ(cache->getTextureForKey(key), nullptr);
    EXPECT_EQ(first->thumbnailNode->getChildrenCount(), 1u);
}

// One press of the picture, described by what the finger does; -1 means the step is skipped.
struct Press {
    const char* name;
    float holdBefore; // seconds before moving
    float move;       // units to the right, in two equal moves
    float holdAfter;  // seconds after moving
    bool endOnPicture;
    std::vector<std::string> heard;
    std::optional<bool> scrolls; // whether the row moved while the finger was down
};

TEST_F(SaveItemViewTest, PictureGestures) {
    const Press presses[] = {
        {"quick tap", 0, 0, 0, true, {"tap"}, false},
        {"held a second", 1.0f, 0, 0, true, {"tap"}, false},
        {"held 2.3 s", 2.35f, 0, 0, true, {"long"}, false},
        {"moved 9 early", 0, 9, 0, true, {"tap"}, std::nullopt},
        {"moved 10 early", 0, 10, 0, true, {}, true},
        {"dragged early", 0, 80, 0, true, {}, true},
        {"held, then moved", 0.5f, 80, 0, true, {"tap"}, false},
        {"held, released off the picture", 0.5f, 200, 0, false, {}, false},
        {"long press, then moved", 2.35f, 80, 0.2f, true, {"long"}, false},
    };
    SaveData* record = addProgram("walk");
    show(SaveItemSavedView::create(record));
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        row->setOffset(Vec2(-100, 0), false);
        harness.step(1);
        recorder.heard.clear();

        harness.touchBegan(kPicture);
        harness.step(1);
        EXPECT_EQ(item->thumbnailNode->getOpacity(), 150);
        harness.advance(p.holdBefore);
        const Vec2 end = kPicture + Vec2(p.move, 0);
        if (p.move > 0) {
            harness.touchMoved(kPicture + Vec2(p.move / 2, 0));
            harness.step(1);
            harness.touchMoved(end);
            harness.step(1);
        }
        harness.advance(p.holdAfter);
        const bool scrolled = row->getOffset().x != -100;
        harness.touchEnded(p.endOnPicture ? end : Vec2(900, 100));
        harness.step(1);

        EXPECT_EQ(recorder.heard, p.heard);
        if (p.scrolls) {
            EXPECT_EQ(scrolled, *p.scrolls);
        }
        EXPECT_EQ(item->thumbnailNode->getOpacity(), 255);
        EXPECT_FALSE(item->pressing);
        harness.advance(1.0f); // let a fling settle
    }
}

TEST_F(SaveItemViewTest, LongPressIsReportedOnceWhileTheFingerIsStillDown) {
    show(SaveItemSavedView::create(addProgram("once")));
    harness.touchBegan(kPicture);
    harness.advance(2.25f);
    EXPECT_TRUE(recorder.heard.empty());
    harness.advance(0.1f);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"long"});
    EXPECT_EQ(item->thumbnailNode->getOpacity(), 255);
    harness.advance(3.0f);
    harness.touchEnded(kPicture);
    harness.step(1);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"long"});

    // The row still scrolls afterwards: the held touch was let go by the list too.
    harness.drag(kPicture, kPicture + Vec2(-200, 0), 8);
    EXPECT_LT(row->getOffset().x, -150);
}

TEST_F(SaveItemViewTest, SecondFingerIsNotTakenByAPressedItem) {
    show(SaveItemSavedView::create(addProgram("two")));
    harness.touchBegan(kPicture, 0);
    harness.step(1);
    harness.touchBegan(kPicture + Vec2(30, 0), 1);
    harness.step(1);
    harness.touchEnded(kPicture + Vec2(30, 0), 1);
    harness.step(1);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_TRUE(item->pressing);
    harness.touchEnded(kPicture, 0);
    harness.step(1);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"tap"});
}

TEST_F(SaveItemViewTest, TitleTaps) {
    struct Case {
        const char* name;
        bool newProgram;
        std::string title;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"saved program", false, "my lights", {"title"}},
        // Still reachable, or a program renamed to nothing could never be renamed again.
        {"empty title", false, "", {"title"}},
        {"new-program item", true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.heard.clear();
        if (c.newProgram)
            show(SaveItemAddView::create());
        else
            show(SaveItemSavedView::create(addProgram(c.title)));
        harness.touchBegan(kTitle);
        harness.step(1);
        EXPECT_EQ(item->titleLabel->getOpacity(), 150);
        harness.touchEnded(kTitle);
        harness.step(1);
        EXPECT_EQ(recorder.heard, c.heard);
        EXPECT_EQ(item->titleLabel->getOpacity(), 255);
    }
}

TEST_F(SaveItemViewTest, TitleDraggedEarlyScrollsAndTapsNothing) {
    show(SaveItemSavedView::create(addProgram("drag me")));
    harness.drag(kTitle, kTitle + Vec2(-120, 0), 6);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_LT(row->getOffset().x, -150);
}

} // namespace
