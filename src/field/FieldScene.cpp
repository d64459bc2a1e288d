#include "field/FieldScene.h"

#include "cards/CardCatalogue.h"
#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/TransitionScene.h"
#include "field/FieldSimulator.h"
#include "locale/LanguageManager.h"
#include "save/SaveData.h"
#include "widgets/PressButton.h"
#include "widgets/TouchArea.h"

#include <algorithm>
#include <string>
#include <utility>

using namespace engine;

namespace {

constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr float kBarClosedY = -92;
constexpr int kRowCount = 40;
constexpr const char* kForegroundEvent = "KESTREL_EVENT_ENTER_FORGROUND";
// The row buttons sit in the zoomable field: their picture is widened by half about its centre.
constexpr float kRowButtonWidening = 1.5f;
constexpr const char* kCopyrightUrl = "https://kestrel-cards.example.org/copyright";

// A panel takes the touches that land on it, so that nothing drawn beneath it (a row button, a
// card, the field's scrolling) reacts to a finger that missed the panel's buttons.
void takeTouchesOn(Node* panel) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [panel](Touch* touch, Event*) {
        return worldRect(panel).containsPoint(touch->getLocation());
    };
    panel->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, panel);
}

} // namespace

FieldScene* FieldScene::create(SaveData* data) {
    auto* scene = new FieldScene();
    if (scene->init(data)) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

FieldScene::FieldScene() : steadyNow([] { return std::chrono::steady_clock::now(); }) {}

FieldScene::~FieldScene() {
    if (touchedCard) touchedCard->release();
    if (currentData) currentData->release();
}

bool FieldScene::init(SaveData* data) {
    if (!Layer::init()) return false;

    if (currentData) currentData->release();
    currentData = data ? data : SaveData::create();
    currentData->retain();

    fieldView = nullptr;
    paletteView = nullptr;
    palettePanel = nullptr;
    cardCleanSprite = nullptr;
    playButton = nullptr;
    stopButton = nullptr;
    targetButton = nullptr;
    placedCards.clear();
    cardSetTabs.clear();
    cardCounts.clear();
    fieldRows.clear();
    insertButtons.clear();
    lastRowNodes.clear();
    settingsBar = nullptr;
    settingsBarOpen = false;
    portBox = nullptr;
    portLabel = nullptr;
    reloadButton = nullptr;
    portPanel = nullptr;
    portPanelListeners.clear();
    targetPopup = nullptr;
    targetPopupListeners.clear();
    loadingOverlay = nullptr;
    sendingOverlay = nullptr;
    sendingSpinner = nullptr;
    consoleLabel = nullptr;
    overlayStopButton = nullptr;
    portIcon = nullptr;
    designSize = Size(1024, 768);
    simulator = std::make_unique<FieldSimulator>(*this);

    const auto& catalogue = CardCatalogue::get();
    for (int set = 0; set < kCardSetCount; ++set) {
        cardCounts.emplace_back(catalogue.pictures[static_cast<std::size_t>(set)].size(), 0);
        paletteOffsets[static_cast<std::size_t>(set)] = 9999.0f;
    }

    const Size visible = Director::getInstance()->getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    auto* paletteLayer = Layer::create();
    settingsBar = Layer::create();

    cardCleanSprite = Sprite::create("res/r_card_clean.png");
    {
        const Size s = cardCleanSprite->getContentSize();
        cardCleanSprite->setPosition(W - s.width / 2 - 50, H - s.height / 2 - 70);
    }
    cardCleanSprite->setOpacity(0);
    paletteLayer->addChild(cardCleanSprite);

    palettePanel = LayerColor::create(Color4B(255, 255, 255, 255), kPaletteWidth, designSize.height);
    palettePanel->setPosition(0, 0);
    paletteLayer->addChild(palettePanel);

    auto* barBody = Layer::create();
    barBody->setContentSize(Size(designSize.width - kPaletteWidth, kBarHeight));
    barBody->setPosition(kPaletteWidth, 0);
    settingsBar->addChild(barBody);
    barBody->addChild(
        LayerColor::create(Color4B(255, 255, 255, 255), designSize.width - kPaletteWidth, kBarHeight));
    auto* band = LayerColor::create(kThemeBlue, designSize.width - kPaletteWidth, 66);
    band->setPosition(0, 30);
    barBody->addChild(band);

    paletteView = FieldScrollView::create(Size(kPaletteWidth - 10, H - 53 - 5));
    paletteView->setPosition(5, 5);
    paletteView->setScrollAxis(ScrollAxis::Vertical);
    palettePanel->addChild(paletteView);
    fillPalette();

    auto* header = LayerColor::create(kThemeBlue, kPaletteWidth, 53);
    header->setPosition(0, H - 53);
    palettePanel->addChild(header);
    palettePanel->addChild(LayerColor::create(kThemeBlue, kPaletteWidth, 5));
    palettePanel->addChild(LayerColor::create(kThemeBlue, 5, H));

    auto* upArrow = Sprite::create("res/menuup.png");
    upArrow->setPosition(kPaletteWidth / 2, H - upArrow->getContentSize().height / 2 - 53 + 5);
    palettePanel->addChild(upArrow);
    auto* downArrow = Sprite::create("res/menudown.png");
    downArrow->setPosition(kPaletteWidth / 2, downArrow->getContentSize().height / 2);
    palettePanel->addChild(downArrow);

    auto* devices = DeviceManager::getInstance();
    for (int set = 0; set < kCardSetCount; ++set) {
        auto* tab = Sprite::create(devices->getCardSetButtonImage(set));
        const Size s = tab->getContentSize();
        const float x = set == 0   ? s.width / 2 + 5
                        : set == 1 ? kPaletteWidth / 2
                                   : kPaletteWidth - s.width / 2 - 5;
        tab->setTag(set);
        tab->setPosition(x, H - s.height / 2 - 5);
        palettePanel->addChild(tab);
        cardSetTabs.pushBack(tab);
    }

    // The board selector in the settings bar.
    auto* port = Sprite::create("res/r_port.png");
    portIcon = port;
    const Size portSize = port->getContentSize();
    port->setPosition(kPaletteWidth + 5 + portSize.width / 2, kBarHeight / 2 + 13);
    settingsBar->addChild(port);
    portBox = Sprite::create("res/r_port_input.png");
    const Size boxSize = portBox->getContentSize();
    portBox->setPosition(port->getPositionX() + portSize.width / 2 + 10 + boxSize.width / 2,
                         port->getPositionY());
    settingsBar->addChild(portBox);
    portLabel =
        Label::createWithSystemFont("Search ...", "Helvetica", 12, Size(boxSize.width - 20, boxSize.height),
                                    TextHAlignment::LEFT, TextVAlignment::CENTER);
    portLabel->setColor(Color3B(30, 30, 30));
    portLabel->setAnchorPoint(Vec2(0, 0.5f));
    portLabel->setPosition(port->getPositionX() + portSize.width / 2 + 20, port->getPositionY());
    settingsBar->addChild(portLabel);
    reloadButton = Sprite::create("res/r_reload.png");
    reloadButton->setPosition(portBox->getPositionX() + boxSize.width / 2, port->getPositionY());
    reloadButton->runAction(RepeatForever::create(RotateBy::create(0.1f, 45)));
    settingsBar->addChild(reloadButton);

    auto* copyright = Label::createWithSystemFont("Copyright", "Helvetica", 12);
    copyright->setAnchorPoint(Vec2(1, 0));
    copyright->setColor(Color3B(kThemeBlue.r, kThemeBlue.g, kThemeBlue.b));
    copyright->setPosition(designSize.width - 8, 10);
    settingsBar->addChild(copyright);
    auto* version = Label::createWithSystemFont("Ver 1.2.0", "Helvetica", 12);
    version->setAnchorPoint(Vec2(0, 0));
    version->setColor(Color3B(kThemeBlue.r, kThemeBlue.g, kThemeBlue.b));
    version->setPosition(278, 10);
    settingsBar->addChild(version);
    auto* settingsBack = Sprite::create("res/r_setting_back1.png");
    {
        const Size s = settingsBack->getContentSize();
        settingsBack->setPosition(designSize.width - s.width / 2, kBarHeight + s.height / 2);
    }
    settingsBar->addChild(settingsBack);
    auto* settingsButton = Sprite::create("res/r_setting.png");
    {
        const Size s = settingsButton->getContentSize();
        settingsButton->setPosition(designSize.width - s.width / 2 - 10, kBarHeight + s.height / 2 + 10);
    }
    settingsBar->addChild(settingsButton);
    settingsBar->setPosition(0, kBarClosedY);

    // The field: 1.5 screens wide, 7.33 screens high, showing its top.
    fieldView = FieldScrollView::create(Size(W, H));
    fieldView->delegate = this;
    const float contentHeight = static_cast<float>(static_cast<double>(H) * 7.33);
    fieldView->setContentSize(Size(W * 1.5f, contentHeight));
    fieldView->setOffset(Vec2(0, static_cast<float>(-static_cast<double>(H) * 6.33)), false);
    fieldView->setZoom(1.0f);
    fieldView->minZoom = 0.5f;
    fieldView->maxZoom = 1.0f;
    fieldView->setScrollAxis(ScrollAxis::Vertical);
    auto* paper = LayerColor::create(Color4B(255, 255, 255, 255), W * 2, contentHeight);
    paper->setPosition(-W / 2, 0);
    fieldView->addChild(paper);

    buildFieldRows();

    addChild(fieldView);
    addChild(paletteLayer);
    addChild(settingsBar);

    auto* player = Sprite::create("res/r_player.png");
    player->setPosition(W - player->getContentSize().width / 2, H / 2);
    targetButton = Sprite::create("res/r_to_jam_on.png");
    targetButton->setPosition(W - targetButton->getContentSize().width / 2 - 10, H / 2 + 120);
    auto* language = LanguageManager::getInstance();
    playButton = CardSprite::create(language->getResourcePath("res/r_play.png"));
    playButton->setPosition(W - playButton->getContentSize().width / 2 - 30, H / 2);
    stopButton = Sprite::create(language->getResourcePath("res/r_stop.png"));
    stopButton->setPosition(W - stopButton->getContentSize().width / 2 - 10, H / 2 - 120);
    addChild(player);
    addChild(playButton);
    addChild(stopButton);
    addChild(targetButton);

    // Undo and redo beside the return button, drawn under its plate, and the program's title.
    addTopBar();

    auto* returnBack = Sprite::create("res/r_record_back.png");
    {
        const Size s = returnBack->getContentSize();
        returnBack->setPosition(designSize.width - s.width / 2, designSize.height - s.height / 2);
    }
    addChild(returnBack);
    auto* returnButton = Sprite::create("res/r_record.png");
    {
        const Size s = returnButton->getContentSize();
        returnButton->setPosition(designSize.width - s.width / 2 - 10, designSize.height - s.height / 2 - 10);
    }
    addChild(returnButton);

    const float frameWidth = designSize.width - kPaletteWidth;
    auto* frameLeft = LayerColor::create(kThemeBlue, 5, designSize.height);
    frameLeft->setPosition(270, 0);
    auto* frameTop = LayerColor::create(kThemeBlue, frameWidth, 5);
    frameTop->setPosition(kPaletteWidth, designSize.height - 5);
    auto* frameRight = LayerColor::create(kThemeBlue, 5, designSize.height);
    frameRight->setPosition(designSize.width - 5, 0);
    auto* frameBottom = LayerColor::create(kThemeBlue, frameWidth, 5);
    frameBottom->setPosition(kPaletteWidth, 0);
    addChild(frameLeft);
    addChild(frameTop);
    addChild(frameRight);
    addChild(frameBottom);
    buildNotices();

    addProgramViewButton();
    for (Node* panel :
         {static_cast<Node*>(palettePanel), static_cast<Node*>(barBody), static_cast<Node*>(settingsBack),
          static_cast<Node*>(player), static_cast<Node*>(returnBack), static_cast<Node*>(undoPlate),
          static_cast<Node*>(programViewPlate)})
        if (panel) takeTouchesOn(panel);
    addButtonListener(
        reloadButton, [this] { startPortScan(); }, ButtonArea::fingertip);
    addButtonListener(portBox, [this] { openPortPanel(); });
    addButtonListener(settingsButton, [this] {
        if (settingsBarOpen) {
            hideSettingsBar();
        } else {
            showSettingsBar();
        }
    });
    addButtonListener(returnButton, [this, returnButton] {
        // One return: a second press while the thumbnail is written would slide in a second browser.
        getEventDispatcher()->removeEventListenersForTarget(returnButton);
        requestReturnToBrowser();
    });
    addButtonListener(targetButton, [this] { openTargetPopup(); });
    addButtonListener(playButton, [this] {
        captureThumbnail([] {});
        runProgram();
    });
    auto* stopListener = addButtonListener(stopButton, [this] { stopProgram(); });
    const auto standardBegan = stopListener->onTouchBegan;
    stopListener->onTouchBegan = [this, standardBegan](Touch* touch, Event* event) {
        return stopButton->isVisible() && standardBegan(touch, event);
    };
    for (Node* arrow : {static_cast<Node*>(upArrow), static_cast<Node*>(downArrow)}) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        const bool up = arrow == upArrow;
        listener->onTouchBegan = [this, arrow, up](Touch* touch, Event*) {
            if (!worldRect(arrow).containsPoint(touch->getLocation())) return false;
            if (up) {
                scrollPaletteUp();
            } else {
                scrollPaletteDown();
            }
            return true;
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, arrow);
    }
    for (Sprite* tab : cardSetTabs) {
        addButtonListener(
            tab, [this, tab] { selectTab(tab->getTag()); }, ButtonArea::fingertip);
    }
    addButtonListener(copyright, [] {
        // What the application's openURL does, without needing the application object.
        if (Platform* platform = getPlatform()) platform->openURL(kCopyrightUrl);
    });

    startPortStartup();
    refreshTargetVisuals();

    addMouseListener();
    addKeyboardListener();
    addCustomEventListener();

    restoreField();
    // What there is to undo starts with the field as it opened.
    undoHistory.reset(captureFieldState());
    refreshUndoButtons();
    return true;
}

void FieldScene::buildFieldRows() {
    const float H = Director::getInstance()->getVisibleSize().height;
    for (int i = 0; i < kRowCount; ++i) {
        const int number = 10 * (i + 1);
        auto* plate = CardSprite::create("res/r_field_no.png");
        const Size plateSize = plate->getContentSize();
        const float plateX = (designSize.width - kPaletteWidth) * 0.5f + kPaletteWidth - 142;
        const float plateY = static_cast<float>(static_cast<double>(H) * 7.33 - 50.0 -
                                                plateSize.height * (static_cast<double>(i) + 0.5));
        plate->setPosition(plateX, plateY);
        fieldView->addChild(plate);

        auto* head = CardSprite::create("res/r_field.png");
        const Size headSize = head->getContentSize();
        head->setPosition(plateX + plateSize.width / 2 + headSize.width / 2, plateY);
        head->connectors[0].anchor = Vec2(5, headSize.height / 2);
        head->connectors[0].tip = Vec2(4, headSize.height / 2);
        fieldView->addChild(head);

        auto* label = LabelAtlas::create(std::to_string(number), "res/r_field_num.png", 9, 11, '0');
        label->setAnchorPoint(Vec2(1, 0.5f));
        label->setPosition(plateX + plateSize.width / 2 - 5, plateY);
        label->setScale(1.5f);
        fieldView->addChild(label);

        auto* add = Sprite::create("res/r_btn_add.png");
        add->setTag(i);
        add->setPosition(plateX - plateSize.width / 2 - add->getContentSize().width / 2,
                         plateY + plateSize.height / 2);
        fieldView->addChild(add);
        auto* addListener = addButtonListener(
            add, [this, add] { insertRow(add->getTag()); }, ButtonArea::widenedFingertip);
        yieldToCards(addListener);
        keepInsertLook(addListener);
        insertButtons.push_back(add);

        auto* remove = Sprite::create("res/r_btn_delete.png");
        remove->setTag(i);
        remove->setPosition(plateX - plateSize.width / 2 - remove->getContentSize().width / 2, plateY);
        fieldView->addChild(remove);
        yieldToCards(addButtonListener(
            remove, [this, remove] { deleteRow(remove->getTag()); }, ButtonArea::widenedFingertip));

        if (i == kRowCount - 1) lastRowNodes = {plate, label, add, remove};

        Vector<CardSprite*> row;
        row.pushBack(head);
        fieldRows.push_back(std::move(row));

        if (i > 0) {
            CardSprite* above = fieldRows[static_cast<std::size_t>(i - 1)].at(0);
            head->links[0] = above;
            above->links[2] = head;
        }
    }
}

EventListenerTouchOneByOne* FieldScene::addButtonListener(Node* button, std::function<void()> action,
                                                          ButtonArea area) {
    auto hit = [button, area](const Vec2& location) {
        switch (area) {
        case ButtonArea::picture:
            break;
        case ButtonArea::fingertip:
            return TouchArea::contains(button, location);
        case ButtonArea::widenedFingertip:
            return TouchArea::contains(button, location, nullptr, kRowButtonWidening);
        }
        return worldRect(button).containsPoint(location);
    };
    return PressButton::listen(button, hit, std::move(action));
}

void FieldScene::yieldToCards(EventListenerTouchOneByOne* listener) {
    const auto began = listener->onTouchBegan;
    listener->onTouchBegan = [this, began](Touch* touch, Event* event) {
        return !cardHoldsTouch(touch) && began(touch, event);
    };
}

bool FieldScene::cardHoldsTouch(const Touch* touch) const {
    // Cards lie above the row buttons and are asked first; the one that took the touch has it.
    const EventListenerTouchOneByOne* listener = touchedCard ? touchedCard->touchListener : nullptr;
    return listener && std::find(listener->claimedTouches.begin(), listener->claimedTouches.end(), touch) !=
                           listener->claimedTouches.end();
}

void FieldScene::addCustomEventListener() {
    auto* listener = EventListenerCustom::create(kForegroundEvent, [this](EventCustom*) { startPortScan(); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void FieldScene::onFieldScrolled(FieldScrollView*) {
    // Scrolled, zoomed or flung: the rows keep clear of the program view while it is open.
    if (fieldShiftProgress > 0) placeFieldSideways();
}

void FieldScene::onFieldZoomed(FieldScrollView*) {}

void FieldScene::editBoxReturn(ui::EditBox* editBox) {
    applyNumber(editBox);
}

void FieldScene::editBoxEditingDidCancel(ui::EditBox*) {
    cancelNumberEntry();
}

int FieldScene::rowCount() const {
    return static_cast<int>(fieldRows.size());
}

int FieldScene::slotCount(int row) const {
    if (row < 0 || row >= rowCount()) return 0;
    return static_cast<int>(fieldRows[static_cast<std::size_t>(row)].size());
}

std::optional<PlacedCard> FieldScene::placedCard(int row, int slot) const {
    if (slot < 0 || slot >= slotCount(row)) return std::nullopt;
    const CardSprite* head = fieldRows[static_cast<std::size_t>(row)].at(static_cast<std::size_t>(slot));
    const CardSprite* card = head->connectors[0].partner;
    if (!card) return std::nullopt;
    return PlacedCard{card->tab, card->index, card->value};
}

void FieldScene::showSettingsBar() {
    settingsBar->stopAllActions();
    settingsBar->runAction(MoveTo::create(0.2f, Vec2(0, 0)));
    settingsBarOpen = true;
}

void FieldScene::hideSettingsBar() {
    settingsBar->stopAllActions();
    settingsBar->runAction(MoveTo::create(0.2f, Vec2(0, kBarClosedY)));
    settingsBarOpen = false;
}

void FieldScene::scrollPaletteUp() {
    const Vec2 o = paletteView->getOffset();
    const float lowest = paletteView->getViewSize().height - paletteView->getContentSize().height;
    float y = o.y - 300;
    if (y < lowest) y = lowest;
    paletteView->animateOffset(Vec2(o.x, y), 0.5f);
}

void FieldScene::scrollPaletteDown() {
    const Vec2 o = paletteView->getOffset();
    float y = o.y + 300;
    if (y > 0) y = 0;
    paletteView->animateOffset(Vec2(o.x, y), 0.5f);
}

void FieldScene::requestReturnToBrowser() {
    runAction(CallFunc::create([this] {
        stopAllActions();
        // Leaving the editor ends a program on the board on screen.
        simulator->close(false);
        captureThumbnail([] { showBrowser(); });
    }));
}

namespace {
std::function<Scene*()>& browserFactory() {
    static std::function<Scene*()> factory;
    return factory;
}
} // namespace

void FieldScene::setBrowserFactory(std::function<Scene*()> factory) {
    browserFactory() = std::move(factory);
}

void FieldScene::showBrowser() {
    Scene* scene = nullptr;
    if (browserFactory()) scene = browserFactory()();
    if (!scene) {
        scene = Scene::create();
        scene->addChild(FieldScene::create(nullptr));
    }
    Director::getInstance()->replaceScene(TransitionSlideInT::create(0.5f, scene));
}
