// The board selector with pseudo-terminals offered as serial ports: what the box shows, the list
// of boards, choosing one, and searches that outlive or race the editor.
#include "engine/EventDispatcher.h"
#include "engine/LayerColor.h"
#include "field/BoardFixture.h"
#include "support/PtyBoard.h"
#include "widgets/Theme.h"

#include <algorithm>

using namespace board_test;
using testing_support::PtyBoard;

namespace {

constexpr Color3B kThemeBlue{105, 208, 238};

class FieldBoardsTest : public BoardFixture {
  protected:
    // The names of the open list's rows, lowest row first; each is tagged with its entry.
    std::vector<Label*> rowLabels() const {
        std::vector<Label*> labels;
        for (Node* child : field->boards->portPanel->getChildren())
            if (auto* label = dynamic_cast<Label*>(child); label && label->getTag() >= 0)
                labels.push_back(label);
        std::sort(labels.begin(), labels.end(),
                  [](const Label* a, const Label* b) { return world(a).y < world(b).y; });
        return labels;
    }
    // The notes under some names.
    std::vector<Label*> noteLabels() const {
        std::vector<Label*> labels;
        for (Node* child : field->boards->portPanel->getChildren())
            if (auto* label = dynamic_cast<Label*>(child); label && label->getTag() < 0)
                labels.push_back(label);
        return labels;
    }
    std::vector<Sprite*> spritesOf(const std::string& picture) const {
        std::vector<Sprite*> found;
        for (Node* child : field->boards->portPanel->getChildren())
            if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && texturePath(sprite).ends_with(picture))
                found.push_back(sprite);
        return found;
    }
    // The icon of the list's row `row`.
    Sprite* iconIn(const Rect& row) const {
        for (Node* child : field->boards->portPanel->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite && !texturePath(sprite).ends_with("r_port_chosen.png") &&
                row.containsPoint(world(sprite)))
                return sprite;
        }
        return nullptr;
    }
    static Rect worldBox(const Node* node) {
        Rect r = node->getBoundingBox();
        r.origin = node->getParent()->convertToWorldSpace(r.origin);
        return r;
    }

    // The coloured layers of the open list with the given colour.
    std::vector<LayerColor*> layersOf(const Color3B& colour) const {
        std::vector<LayerColor*> layers;
        for (Node* child : field->boards->portPanel->getChildren()) {
            auto* layer = dynamic_cast<LayerColor*>(child);
            if (layer && layer->getColor() == colour) layers.push_back(layer);
        }
        return layers;
    }

    void openList() {
        openSettingsBar();
        harness.tap(world(field->boards->portBox));
        ASSERT_NE(field->boards->portPanel, nullptr);
        harness.advance(0.1f);
    }
};

} // namespace

TEST_F(FieldBoardsTest, TheFirstEditorSearchesAndNamesTheChosenBoardInTheUsersLanguage) {
    for (const char* locale : {"en_US", "ja_JP"}) {
        SCOPED_TRACE(locale);
        useLanguage(locale);
        newRegistry();
        PtyBoard board;
        ports->set({{board.slavePath(), kBoardName}});
        ports->hold();
        open();

        // Searching: the box says so and the reload button turns.
        EXPECT_EQ(portText(), "Search ...");
        EXPECT_GT(field->boards->reloadButton->getNumberOfRunningActions(), 0u);

        ports->release();
        ASSERT_TRUE(pumpUntil([this] { return portText() != "Search ..."; }));
        EXPECT_EQ(portText(), usbBoard(board.slavePath()));
        EXPECT_EQ(field->boards->reloadButton->getNumberOfRunningActions(), 0u);
        settle();
    }
}

// The list names each board so that a child and a teacher know it: boards on USB first, nearest
// the box, then the board on screen and the Wi-Fi board, and last the ports built into the
// computer, said to be probably no board. Each row is opaque, with the kind's icon; one mark, the
// same in both languages, shows the chosen board.
TEST_F(FieldBoardsTest, TheListNamesEveryBoardAboveTheBoxAndTheDimmedAreaClosesIt) {
    struct Case {
        const char* locale;
        std::vector<std::string> names;
        const char* note;
    };
    const Case cases[] = {
        {"en_US", {"", "", "Simulator", "Wi-Fi board", "Built-in port (ttyS9)"}, "probably not a board"},
        {"ja_JP",
         {"", "", "シミュレーター", "Wi-Fiの ボード", "パソコンの ポート (ttyS9)"},
         "ボードでは ないかも"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        useLanguage(c.locale);
        newRegistry();
        PtyBoard first;
        PtyBoard second;
        ports->set({{first.slavePath(), "First"}, {second.slavePath(), "Second"}}, false,
                   {{"/dev/ttyS9", "ttyS9"}});
        openAndSearch();
        openList();

        std::vector<std::string> names = c.names;
        names[0] = usbBoard(first.slavePath());
        names[1] = usbBoard(second.slavePath());
        // The registry's order: the ports by likelihood, the board on screen, Wi-Fi.
        const std::vector<int> entries = {0, 1, 3, 4, 2};
        const std::vector<Label*> labels = rowLabels();
        ASSERT_EQ(labels.size(), names.size());
        const Vec2 box = world(field->boards->portBox);
        const Size boxSize = field->boards->portBox->getContentSize();
        for (size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(labels[i]->getString(), names[i]);
            EXPECT_EQ(labels[i]->getTag(), entries[i]);
            EXPECT_EQ(labels[i]->getColor(), theme::kInk);
            // Rows as large as the box, 2 apart, the first 5 above the box; each name inside its
            // row, right of the row's icon.
            const Rect row(box.x - boxSize.width / 2,
                           box.y + boxSize.height / 2 + 5 + static_cast<float>(i) * (boxSize.height + 2),
                           boxSize.width, boxSize.height);
            const Rect name = worldBox(labels[i]);
            EXPECT_TRUE(row.containsPoint(name.origin) &&
                        row.containsPoint(Vec2(name.getMaxX(), name.getMaxY())));
            // Opaque: no row number or card of the field shows through, beside the name.
            for (const float dy : {-12.0f, 0.0f, 12.0f}) {
                const Color4B p = harness.pixelAt(Vec2(name.getMaxX() + 12, row.getMidY() + dy));
                EXPECT_TRUE(p.r > 250 && p.g > 250 && p.b > 250)
                    << int(p.r) << " " << int(p.g) << " " << int(p.b);
            }
            Sprite* icon = iconIn(row);
            ASSERT_NE(icon, nullptr);
            EXPECT_LE(worldBox(icon).getMaxX(), name.getMinX());
            const std::string picture = texturePath(icon);
            EXPECT_TRUE(picture.ends_with(i == 2   ? "res/r_port_sim.png"
                                          : i == 3 ? "res/r_port_wifi.png"
                                                   : "res/r_port.png"))
                << picture;
        }
        // The built-in port says it is probably no board, in quiet ink under its name.
        const std::vector<Label*> notes = noteLabels();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->getString(), c.note);
        EXPECT_GT(worldBox(notes[0]).getMidY() + 40, worldBox(labels[4]).getMidY());
        EXPECT_LT(worldBox(notes[0]).getMidY(), worldBox(labels[4]).getMidY());
        // One mark, on the chosen row.
        const std::vector<Sprite*> marks = spritesOf("res/r_port_chosen.png");
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_NEAR(worldBox(marks[0]).getMidY(), world(labels[0]).y, 1);
        EXPECT_GE(worldBox(marks[0]).getMinX(), worldBox(labels[0]).getMaxX());

        EXPECT_EQ(layersOf(Color3B(217, 224, 225)).size(), 4u); // separators
        const std::vector<LayerColor*> frame = layersOf(kThemeBlue);
        ASSERT_EQ(frame.size(), 4u);
        const float listHeight = 5 * boxSize.height + 4 * 2;
        EXPECT_FLOAT_EQ(frame[2]->getContentSize().height, listHeight + 10);
        EXPECT_FLOAT_EQ(frame[1]->getPositionY(), box.y + boxSize.height / 2 + 5 + listHeight);
        EXPECT_EQ(field->boards->portPanel->getOpacity(), 255);

        // The list takes every touch: the reload button below it does not search.
        const int listings = ports->listings();
        RefPtr<Node> panel(field->boards->portPanel);
        harness.tap(world(field->boards->reloadButton));
        harness.advance(0.2f);
        EXPECT_EQ(field->boards->portPanel, nullptr);
        EXPECT_EQ(panel->getParent(), nullptr) << "faded out and removed";
        settle();
        EXPECT_EQ(ports->listings(), listings);
        EXPECT_EQ(registry->getSelectedIndex(), 0);
        EXPECT_EQ(portText(), names[0]);

        // A row chooses its own entry, wherever the list shows it.
        openList();
        harness.tap(world(rowLabels().at(4)) + Vec2(20, 0));
        settle();
        EXPECT_EQ(registry->getSelectedIndex(), 2);
        EXPECT_EQ(portText(), names[4]);
        openList();
        harness.tap(world(rowLabels().at(2)) + Vec2(20, 0));
        settle();
        EXPECT_EQ(registry->getSelectedIndex(), 3);
        EXPECT_EQ(portText(), names[2]);
    }
}

// Nothing on the bar overlaps: the reload button stands beside the box, not on its end.
TEST_F(FieldBoardsTest, TheReloadButtonStandsBesideTheBox) {
    ports->set({});
    openAndSearch();
    openSettingsBar();
    const Rect box = worldBox(field->boards->portBox);
    const Rect reload = worldBox(field->boards->reloadButton);
    EXPECT_GE(reload.getMinX(), box.getMaxX() + 4);
    EXPECT_NEAR(reload.getMidY(), box.getMidY(), 0.5f);
    const Rect name = worldBox(field->boards->portLabel);
    EXPECT_LE(name.getMaxX(), box.getMaxX());
    EXPECT_GE(name.getMinX(), box.getMinX());
}

// The reload button is 36 points square: it takes touches over 44 around it, in the gap beside the
// port box too; the box takes its own.
TEST_F(FieldBoardsTest, TheReloadButtonTakesTouchesOverAFingertipBesideThePortBox) {
    ports->set({});
    openAndSearch();
    field->settings->showSettingsBar();
    harness.advance(0.3f);
    struct Case {
        Vec2 fromCentre;
        bool searches;
        bool opensList;
    };
    const Case cases[] = {
        {Vec2(0, 0), true, false},    {Vec2(21, 0), true, false},  {Vec2(10, 21), true, false},
        {Vec2(10, -21), true, false}, {Vec2(23, 0), false, false}, {Vec2(0, 21), true, false},
        {Vec2(-21, 0), true, false},  {Vec2(-30, 0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromCentre.x) + ", " + std::to_string(c.fromCentre.y));
        // Upright: a search leaves it at whatever angle it had turned to.
        field->boards->reloadButton->setRotation(0);
        const int listings = ports->listings();
        harness.tap(world(field->boards->reloadButton) + c.fromCentre);
        settle();
        EXPECT_EQ(ports->listings(), listings + (c.searches ? 1 : 0));
        EXPECT_EQ(field->boards->portPanel != nullptr, c.opensList);
        if (field->boards->portPanel) {
            field->boards->closePortPanel();
            harness.advance(0.2f);
        }
    }
}

// Escape closes the list, choosing nothing; a second one closes the settings bar under it.
TEST_F(FieldBoardsTest, EscapeClosesTheListChoosingNothing) {
    PtyBoard first;
    PtyBoard second;
    ports->set({{first.slavePath(), "First"}, {second.slavePath(), "Second"}});
    openAndSearch();
    openList();
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    harness.advance(0.2f);
    EXPECT_EQ(field->boards->portPanel, nullptr);
    EXPECT_TRUE(field->settings->settingsBarOpen);
    settle();
    EXPECT_EQ(registry->getSelectedIndex(), 0);
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(field->settings->settingsBarOpen);
}

TEST_F(FieldBoardsTest, ChoosingARowMarksItAndANewSearchKeepsItChosen) {
    PtyBoard first;
    PtyBoard second;
    ports->set({{first.slavePath(), "First"}, {second.slavePath(), "Second"}});
    openAndSearch();
    openList();

    // A press that slides off the row chooses nothing.
    Label* row = rowLabels().at(1);
    const Vec2 onRow = world(row) + Vec2(20, 0);
    harness.touchBegan(onRow);
    EXPECT_EQ(row->getOpacity(), 128);
    harness.touchEnded(onRow + Vec2(0, 200));
    EXPECT_EQ(row->getOpacity(), 255);
    ASSERT_NE(field->boards->portPanel, nullptr);

    harness.tap(onRow);
    settle();
    EXPECT_EQ(field->boards->portPanel, nullptr);
    EXPECT_EQ(registry->getSelectedIndex(), 1);
    EXPECT_EQ(portText(), usbBoard(second.slavePath()));
    EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port.png"));

    // The board on screen, next in the list, shows its own icon.
    openList();
    harness.tap(world(rowLabels().at(2)) + Vec2(20, 0));
    settle();
    EXPECT_EQ(portText(), "Simulator");
    EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_sim.png"));
    openList();
    harness.tap(onRow);
    settle();
    ASSERT_EQ(registry->getSelectedIndex(), 1);

    harness.tap(world(field->boards->reloadButton));
    settle();
    EXPECT_EQ(registry->getSelectedIndex(), 1);
    EXPECT_EQ(portText(), usbBoard(second.slavePath()));
}

// The chosen board unplugged: nothing is chosen on the user's behalf (the next board up the list
// may be another child's). The box asks for a board, Run and Stop open the settings bar instead of
// sending anywhere, and a board chosen from the list is used again.
TEST_F(FieldBoardsTest, AChosenBoardUnpluggedLeavesNothingChosenForTheUser) {
    for (const char* locale : {"en_US", "ja_JP"}) {
        SCOPED_TRACE(locale);
        useLanguage(locale);
        newRegistry();
        PtyBoard first;
        PtyBoard second;
        ports->set({{first.slavePath(), "First"}, {second.slavePath(), "Second"}});
        openAndSearch();
        registry->setSelectedIndex(1);
        field->boards->startPortConnect();
        settle();
        ASSERT_EQ(registry->getPortListing().chosenEntry()->portName, second.slavePath());

        ports->set({{first.slavePath(), "First"}});
        field->boards->startPortScan();
        settle();
        EXPECT_EQ(registry->getPortListing().chosenEntry(), nullptr);

        EXPECT_EQ(portText(),
                  std::string(locale) == "en_US" ? "Choose a board ..." : "ボードをえらんでください");
        EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port.png"));

        for (Node* button :
             {static_cast<Node*>(field->run->playButton), static_cast<Node*>(field->run->stopButton)}) {
            field->settings->hideSettingsBar();
            harness.tap(world(button));
            EXPECT_TRUE(field->settings->settingsBarOpen);
            EXPECT_EQ(field->run->sendingOverlay, nullptr);
            EXPECT_EQ(field->run->loadingOverlay, nullptr);
            EXPECT_EQ(WorkerLifeline::running(), 0);
        }
        EXPECT_TRUE(messages.shown().empty());

        // The list offers what there is; the board chosen there is the one used.
        harness.advance(0.3f);
        harness.tap(world(field->boards->portBox));
        ASSERT_NE(field->boards->portPanel, nullptr);
        harness.advance(0.1f);
        const std::vector<Label*> labels = rowLabels();
        ASSERT_EQ(labels.size(), 3u); // the first board, the Simulator and Wi-Fi
        harness.tap(world(labels[1]) + Vec2(20, 0));
        settle();
        EXPECT_EQ(registry->getSelectedIndex(), 1);
        ASSERT_NE(registry->getPortListing().chosenEntry(), nullptr);
        EXPECT_EQ(portText(), std::string(locale) == "en_US" ? "Simulator" : "シミュレーター");
    }
}

// The Simulator chosen stays chosen, with its icon, when the boards before it go.
TEST_F(FieldBoardsTest, TheSimulatorsIconGoesWithTheChoice) {
    PtyBoard first;
    PtyBoard second;
    ports->set({{first.slavePath(), "First"}, {second.slavePath(), "Second"}});
    openAndSearch();
    registry->setSelectedIndex(2);
    field->boards->startPortConnect();
    settle();
    ASSERT_EQ(portText(), "Simulator");
    ASSERT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_sim.png"));

    ports->set({});
    field->boards->startPortScan();
    settle();
    EXPECT_EQ(registry->getSelectedIndex(), 0);
    EXPECT_EQ(portText(), "Simulator");
    EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_sim.png"));

    registry->setSelectedIndex(1); // Wi-Fi
    field->boards->startPortConnect();
    settle();
    EXPECT_EQ(portText(), "Wi-Fi board");
    EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_wifi.png"));
}

// The board on screen needs no device: a search that fails still offers it, without Wi-Fi.
TEST_F(FieldBoardsTest, AFailedSearchStillOffersTheBoardOnScreen) {
    ports->set({}, true);
    openAndSearch();
    EXPECT_EQ(portText(), "Simulator");
    EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_sim.png"));
    EXPECT_EQ(field->boards->reloadButton->getNumberOfRunningActions(), 0u);
    openList();
    const std::vector<Label*> labels = rowLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getString(), "Simulator");
}

// Before any search the list is empty: the box says nothing was found and opens nothing.
TEST_F(FieldBoardsTest, AnEmptyListShowsNotFoundAndTheBoxOpensNothing) {
    ports->set({});
    openAndSearch();
    ASSERT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_sim.png"));
    registry->init();
    field->boards->refreshPortLabel();
    EXPECT_EQ(portText(), "Not Found ...");
    EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port.png"));
    openSettingsBar();
    harness.tap(world(field->boards->portBox));
    EXPECT_EQ(field->boards->portPanel, nullptr);
}

TEST_F(FieldBoardsTest, ALaterEditorShowsTheKnownBoardAtOnceWithoutSearching) {
    PtyBoard board;
    ports->set({{board.slavePath(), kBoardName}});
    openAndSearch();
    const int listings = ports->listings();

    openAndSearch();
    EXPECT_EQ(portText(), usbBoard(board.slavePath()));
    EXPECT_EQ(field->boards->reloadButton->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(ports->listings(), listings);
}

TEST_F(FieldBoardsTest, ComingBackToTheForegroundSearchesAgain) {
    PtyBoard board;
    ports->set({{board.slavePath(), kBoardName}});
    openAndSearch();
    const int listings = ports->listings();

    PtyBoard added;
    ports->set({{board.slavePath(), kBoardName}, {added.slavePath(), "Added"}});
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("KESTREL_EVENT_ENTER_FORGROUND");
    settle();
    EXPECT_EQ(ports->listings(), listings + 1);
    EXPECT_EQ(registry->getPortListing().ports.size(), 4u);
}

// Many triggers at once: the registry runs them one after another, and the box always shows an
// entry of a whole list.
TEST_F(FieldBoardsTest, SearchesStartedTogetherRunOneAtATime) {
    PtyBoard board;
    ports->set({{board.slavePath(), kBoardName}});
    openAndSearch();
    const int listings = ports->listings();
    for (int i = 0; i < 5; ++i) {
        harness.tap(world(field->boards->reloadButton));
        EXPECT_TRUE(portText() == usbBoard(board.slavePath())) << portText();
    }
    settle();
    EXPECT_EQ(ports->listings(), listings + 5);
    EXPECT_EQ(portText(), usbBoard(board.slavePath()));
}

// A worker whose editor has gone posts nothing that runs: the label it would have set keeps its
// text, and nothing reaches the freed scene.
TEST_F(FieldBoardsTest, ASearchThatEndsAfterItsEditorIsGoneChangesNothing) {
    PtyBoard board;
    ports->set({{board.slavePath(), kBoardName}});
    ports->hold();
    open();
    ASSERT_TRUE(pumpUntil([this] { return ports->listings() == 1; })); // searching, held

    RefPtr<Label> label(field->boards->portLabel);
    RefPtr<Node> editor(field->getParent());
    harness.runScene(Scene::create());
    harness.step(2);
    ASSERT_EQ(editor->getReferenceCount(), 1u);
    editor = nullptr; // the editor is destroyed here
    field = nullptr;

    ports->release();
    settle();
    EXPECT_EQ(label->getString(), "Search ...");
}
