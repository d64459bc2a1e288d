#include "field/FieldScene.h"

#include "cards/DeviceManager.h"
#include "cards/UnpairedLoops.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TransitionScene.h"
#include "field/BoardChooser.h"
#include "field/DirectTyping.h"
#include "field/FieldSimulator.h"
#include "field/FieldView.h"
#include "field/Notices.h"
#include "field/NumberEntry.h"
#include "field/Palette.h"
#include "field/ProgramView.h"
#include "field/RunControls.h"
#include "field/SettingsBar.h"
#include "field/ShareButtons.h"
#include "field/StepControls.h"
#include "field/TargetChooser.h"
#include "field/TopBar.h"
#include "field/TryMark.h"
#include "link/KestrelAppsError.h"
#include "link/KestrelCardSerialManager.h"
#include "locale/LanguageManager.h"
#include "save/ProgramFile.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "share/ShareActions.h"
#include "widgets/CardSprite.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr const char* kForegroundEvent = "KESTREL_EVENT_ENTER_FORGROUND";
// One notch of Ctrl and the wheel zooms by this factor.
constexpr float kWheelZoomFactor = 1.1f;
constexpr float kThumbnailSide = 285;
// The thumbnail's square is centred this far right of the screen's centre: on the field, not the
// palette.
constexpr float kThumbnailShift = 137;
// The program as text: between the rows and the run controls, below the buttons at the top and
// above the settings bar.
const Rect kPanel(620, 104, 226, 586);
constexpr float kPanelSlide = 24;
constexpr float kPanelFade = 0.15f;

using KeyCode = EventKeyboard::KeyCode;

// Long enough to read twice, slowly.
constexpr float kCutNoticeSeconds = 8;

// The field takes what a program file keeps.
static_assert(program::Program::kCardLimit == SaveDataManager::kMaxCards);
static_assert(program::Program::kValueLimit == SaveDataManager::kMaxValueBytes);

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
    if (currentData) currentData->release();
}

bool FieldScene::init(SaveData* data) {
    if (!Layer::init()) return false;

    if (currentData) currentData->release();
    currentData = data ? data : SaveData::create();
    currentData->retain();
    designSize = Size(1024, 768);

    // The field first: its rows are the program's geometry. It is shown below the title's bar.
    fieldView = std::make_unique<FieldView>(*this, designSize, kPaletteWidth, kTitleBarHeight);
    program = std::make_unique<program::Program>(fieldView->layout());
    program->setTarget(DeviceManager::getInstance()->target.load());
    fieldView->show(*program);

    auto* paletteLayer = Layer::create();
    if (fieldView->cardCleanSprite) paletteLayer->addChild(fieldView->cardCleanSprite);
    palette = std::make_unique<Palette>(*this, *program, *fieldView, kPaletteWidth);
    paletteLayer->addChild(palette->palettePanel);

    settings = std::make_unique<SettingsBar>(designSize, kPaletteWidth, kBarHeight);
    boards = std::make_unique<BoardChooser>(*this, settings->settingsBar, lifeline, designSize, kPaletteWidth,
                                            kBarHeight);
    settings->addControls();

    addChild(fieldView->scrollView);
    addChild(paletteLayer);
    addChild(settings->settingsBar);

    simulator = std::make_unique<FieldSimulator>(*this, *program, *fieldView, designSize.width);
    run = std::make_unique<RunControls>(*this, *program, *simulator, lifeline, designSize);
    target = std::make_unique<TargetChooser>(*this, designSize);
    // The program's title on a bar of its own, undo and redo beside the return button, drawn under
    // its plate.
    topBar = std::make_unique<TopBar>(*this, designSize, kPaletteWidth, kTitleBarHeight);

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
    anchors.add(frameLeft, EdgeAnchors::kStretchY);
    anchors.add(frameTop, EdgeAnchors::kTop | EdgeAnchors::kStretchX);
    anchors.add(frameRight, EdgeAnchors::kRight | EdgeAnchors::kStretchY);
    anchors.add(frameBottom, EdgeAnchors::kStretchX);

    // Notices stand between the palette and the undo plate, so that no button is hidden.
    const float noticeRight =
        topBar->undoPlate ? topBar->undoPlate->getBoundingBox().getMinX() : designSize.width - 120;
    // In a holder that keeps them over the middle of the field, at its top.
    auto* noticeHolder = Node::create();
    addChild(noticeHolder);
    anchors.add(noticeHolder, EdgeAnchors::kTop | EdgeAnchors::kCentreX);
    notices =
        std::make_unique<Notices>(*noticeHolder, kPaletteWidth, noticeRight, designSize.height,
                                  std::to_string(program::Program::lineNumber(FieldView::kRowCount - 1)));
    numberEntry = std::make_unique<NumberEntry>(*this);
    shareButtons = std::make_unique<ShareButtons>(*this, *settings->settingsBar);
    typing = std::make_unique<DirectTyping>(lifeline);
    stepping = std::make_unique<StepControls>(*this, *program, *simulator, *fieldView, *typing, designSize);
    tryMark = std::make_unique<TryMark>(*this, *simulator, *typing);
    anchorParts();

    wireParts();
    boards->startPortStartup();
    refreshTargetVisuals();

    addMouseListener();
    addKeyboardListener();
    addCustomEventListener();

    restoreField();
    refreshTitle();
    // What there is to undo starts with the program as it opened.
    undoHistory.reset(program->state());
    refreshUndoButtons();
    layOut();
    return true;
}

// ---- the window's size ------------------------------------------------------------------------------

void FieldScene::anchorParts() {
    // The palette: its views and strips as tall as the window, the header and tabs at the top.
    const float H = designSize.height;
    for (Node* child : palette->palettePanel->getChildren()) {
        if (child == palette->paletteView) continue;
        const Rect box = child->getBoundingBox();
        if (box.getMinY() <= 0 && box.getMaxY() >= H) {
            anchors.add(child, EdgeAnchors::kStretchY);
        } else if (box.getMidY() > H / 2) {
            anchors.add(child, EdgeAnchors::kTop);
        }
    }
    anchors.add(palette->palettePanel, EdgeAnchors::kStretchY);
    anchors.add(fieldView->cardCleanSprite, EdgeAnchors::kRight | EdgeAnchors::kTop);

    // The bar at the foot reaches the right edge, with its buttons there.
    anchors.add(settings->barBody, EdgeAnchors::kStretchX);
    for (Node* child : settings->barBody->getChildren())
        anchors.add(child, EdgeAnchors::kStretchX);
    for (Node* node :
         {static_cast<Node*>(settings->copyright), static_cast<Node*>(settings->settingsBack),
          static_cast<Node*>(settings->settingsButton), static_cast<Node*>(settings->programViewPlate),
          static_cast<Node*>(settings->programViewButton)})
        anchors.add(node, EdgeAnchors::kRight);

    // The run controls and the target button at the right, halfway up.
    for (Node* node : {static_cast<Node*>(run->player), static_cast<Node*>(run->playButton),
                       static_cast<Node*>(run->stopButton), static_cast<Node*>(target->targetButton),
                       static_cast<Node*>(target->buttonName())})
        anchors.add(node, EdgeAnchors::kRight | EdgeAnchors::kCentreY);

    // Step, Slow and Pause over the board on screen, which keeps to the right edge.
    anchors.add(stepping->strip, EdgeAnchors::kRight);

    // The buttons at the top right, and the title over the middle of the rows.
    for (Node* node : {static_cast<Node*>(topBar->undoPlate), static_cast<Node*>(topBar->undoButton),
                       static_cast<Node*>(topBar->redoButton), static_cast<Node*>(topBar->returnBack),
                       static_cast<Node*>(topBar->returnButton)})
        anchors.add(node, EdgeAnchors::kRight | EdgeAnchors::kTop);
    anchors.add(topBar->titleLabel, EdgeAnchors::kCentreX | EdgeAnchors::kTop);
    anchors.add(topBar->titleBar, EdgeAnchors::kStretchX | EdgeAnchors::kTop);
    for (Node* child : topBar->titleBar->getChildren())
        anchors.add(child, EdgeAnchors::kStretchX);

    getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create(GLView::EVENT_VISIBLE_SIZE_CHANGED, [this](EventCustom*) { layOut(); }),
        this);
}

void FieldScene::layOut() {
    const Size visible = Director::getInstance()->getVisibleSize();
    const Size room(std::max(0.0f, visible.width - designSize.width),
                    std::max(0.0f, visible.height - designSize.height));
    if (room == grown) return;
    grown = room;
    anchors.apply(grown);
    setContentSize(Size(designSize.width + grown.width, designSize.height + grown.height));
    fieldView->fitView(getContentSize());
    palette->paletteView->setViewSize(Size(kPaletteWidth - 10, getContentSize().height - 53 - 5));
    refreshTitle();
    simulator->setScreenWidth(getContentSize().width);
    // The program as text is made again for its new place, open when it was.
    if (programView) {
        const bool open = programViewOpen;
        programView->removeFromParent();
        programView = nullptr;
        if (programPaper) programPaper->removeFromParent();
        programPaper = nullptr;
        if (open) {
            programViewOpen = false;
            openProgramView();
            programView->stopAllActions();
            programView->setPosition(programPanelRect().origin);
            programView->setOpacity(255);
        }
    }
}

Rect FieldScene::programPanelRect() const {
    return Rect(kPanel.origin + Vec2(grown.width, 0), kPanel.size + Size(0, grown.height));
}

void FieldScene::wireParts() {
    fieldView->steadyNow = [this] { return steadyNow(); };
    fieldView->changed = [this](const program::Change& change) { palette->follow(change); };
    fieldView->edited = [this] { saveField(); };
    fieldView->numberTapped = [this](InputCardSprite* card, program::CardId id) {
        numberEntry->openNumberEditor(card, id);
    };
    fieldView->insertRefused = [this] { notices->showInsertNotice(); };
    fieldView->insertPossible = [this] { notices->hideInsertNotice(); };
    fieldView->fieldFull = [this] {
        const std::string limit = std::to_string(program::Program::kCardLimit);
        notices->showBrief(LanguageManager::getInstance()->getText(
            "カードは " + limit + "まいまで おけるよ。", "There is room for " + limit + " cards, no more."));
    };
    // Cards put down come to rest where the child sees them, left of an open panel.
    fieldView->coveredFrom = [this] {
        const float text = programViewOpen ? kPanel.getMinX() : designSize.width;
        return std::min(text, simulator->shownFrom());
    };

    numberEntry->onNumber = [this](program::CardId id, std::string value) {
        showChange(program->setValue(id, std::move(value)));
        saveField();
    };

    settings->onProgramText = [this] {
        if (programViewOpen) {
            closeProgramView();
        } else {
            openProgramView();
        }
    };
    boards->listen();

    run->refusesRun = [this] { return refuseUnpairedLoops(); };
    run->beforeRun = [this] { captureThumbnail([] {}); };
    run->showBoards = [this] { settings->showSettingsBar(); };
    run->searchBoards = [this] { boards->startPortScan(); };
    run->listen();

    target->onClosed = [this] { recordEdit(); };
    target->onFaded = [this] { refreshTargetVisuals(); };
    target->listen();

    topBar->onUndo = [this] { undo(); };
    topBar->onRedo = [this] { redo(); };
    topBar->canUndo = [this] { return undoHistory.canUndo(); };
    topBar->canRedo = [this] { return undoHistory.canRedo(); };
    topBar->onReturn = [this] { requestReturnToBrowser(); };
    topBar->listen();

    simulator->steadyNow = [this] { return steadyNow(); };
    simulator->refusesRun = [this] { return refuseUnpairedLoops(); };
    simulator->beforeRun = [this] { captureThumbnail([] {}); };
    simulator->showText = [this] { openProgramView(); };
    simulator->isTextShown = [this] { return programViewOpen; };
    simulator->hideText = [this] { closeProgramView(); };
    simulator->runningRowChanged = [this](int row) { setRunningRow(row); };

    // Shared with the picture as it is now; printed with the text of the chosen target.
    shareButtons->onShare = [this] {
        const RefPtr<FieldScene> keep(this);
        captureThumbnail([keep] {
            const ShareActions::Result result =
                ShareActions::share(keep->currentData, DeviceManager::getInstance()->target.load());
            keep->shareButtons->showResult(result.ok, result.message);
        });
    };
    shareButtons->onPrint = [this] {
        const ShareActions::Result result = ShareActions::print(currentData->shownTitle(), *program,
                                                                DeviceManager::getInstance()->target.load());
        shareButtons->showResult(result.ok, result.message);
    };
    shareButtons->listen();
    const auto chosenBoard = [] {
        const PortListing listing = BoardChooser::boardRegistry()->getPortListing();
        const PortEntry* chosen = listing.chosenEntry();
        if (!chosen) return BoardChoice::none;
        return chosen->linkKind == LinkKind::simulator ? BoardChoice::simulator : BoardChoice::realBoard;
    };
    typing->failed = [this](const KestrelAppsError& error) { run->showTransferError(error); };
    stepping->chosenBoard = chosenBoard;
    stepping->showBoards = [this] { settings->showSettingsBar(); };
    stepping->steadyNow = [this] { return steadyNow(); };
    stepping->listen();
    tryMark->chosenBoard = chosenBoard;
    tryMark->tell = [this](const std::string& text, float seconds) { notices->showBrief(text, seconds); };
    tryMark->showBoards = [this] { settings->showSettingsBar(); };
    tryMark->listen();
    fieldView->cardTouched = [this](CardSprite* card) { tryMark->follow(card); };
    palette->cardTouched = [this](CardSprite* card) { tryMark->follow(card); };
}

void FieldScene::showChange(const program::Change& change) {
    fieldView->follow(change);
    palette->follow(change);
}

// A loop without its partner runs wrong on every board (once, or not at all): nothing is sent, and
// the first such card is named by its row.
bool FieldScene::refuseUnpairedLoops() {
    const std::vector<UnpairedLoopCard> unpaired = findUnpairedLoops(*program);
    if (unpaired.empty()) return false;
    const std::string row = std::to_string(10 * (unpaired.front().row + 1));
    const LanguageManager* language = LanguageManager::getInstance();
    notices->showBrief(
        unpaired.front().fault == UnpairedLoopCard::Fault::startWithoutEnd
            ? language->getText(row + "ばんの くりかえしには「くりかえしの おわり」が いるよ。",
                                "Row " + row + "'s repeat needs an End of repeat.")
            : language->getText(row + "ばんの「くりかえしの おわり」の うえに くりかえしが ないよ。",
                                "Row " + row + "'s End of repeat has no repeat above it."));
    return true;
}

void FieldScene::refreshTargetVisuals() {
    const int current = DeviceManager::getInstance()->target.load();
    if (current >= 0 && current < kTargetCount) {
        target->refreshButton();
        if (run->stopButton) run->stopButton->setVisible(true);
    }
    fieldView->refreshBackImages();
}

void FieldScene::setBoardRegistry(KestrelCardSerialManager* registry) {
    BoardChooser::setBoardRegistry(registry);
}

// ---- storing ----------------------------------------------------------------------------------------

void FieldScene::saveField() {
    if (!currentData) return;
    bool written = false;
    const bool known = SaveDataManager::getInstance()->saveProgram(
        currentData, ProgramFile::write(program->stored()), &written);
    // The child's work is not on disk until a save succeeds: say so meanwhile, without stopping
    // the editing, since the next save may well go through.
    notices->showSaveFailed(!written);
    simulator->fieldChanged();
    // The first save of a new program gives it its title.
    if (!known) {
        refreshTitle();
        captureThumbnail([] {});
    }
    // Every finished edit comes through here.
    fieldView->refreshInsertButtons();
    // Every store ends an edit: it is one undo step.
    recordEdit();
}

void FieldScene::captureThumbnail(std::function<void()> done) {
    // The design's screen, whatever the window's size: every thumbnail is framed alike.
    const int width = static_cast<int>(designSize.width);
    const int height = static_cast<int>(designSize.height);
    SaveDataManager* manager = SaveDataManager::getInstance();

    RefPtr<RenderTexture> screen = RenderTexture::create(width, height, Texture2D::PixelFormat::RGB888);
    RefPtr<RenderTexture> thumbnail =
        RenderTexture::create(static_cast<int>(kThumbnailSide), static_cast<int>(kThumbnailSide));
    if (!screen || !thumbnail || !fieldView || height <= 0) {
        // No picture, but whoever waits for it (the return to the browser) goes on.
        manager->saveImage(currentData, nullptr, std::move(done));
        return;
    }

    // The content node alone, from its first row at full size, whatever the field shows now; the
    // rows centred even while they make room for the program view, and without the mark of the
    // running row.
    Node* content = fieldView->scrollView->container;
    fieldView->drawFromTheTop(static_cast<float>(height), [&] {
        const FieldSimulator::RowMarkHidden hidden(simulator.get());
        screen->begin();
        content->visit();
        screen->end();
    });

    const float scale = kThumbnailSide / static_cast<float>(height);
    thumbnail->begin();
    Sprite* picture = screen->getSprite();
    picture->setPosition(kThumbnailSide * 0.5f - scale * kThumbnailShift, kThumbnailSide * 0.5f);
    picture->setScale(scale);
    picture->visit();
    thumbnail->end();

    // The screen's texture lives until the thumbnail has been written.
    manager->saveImage(currentData, thumbnail.get(), [screen, done = std::move(done)] {
        if (done) done();
    });
}

void FieldScene::restoreField() {
    SaveDataManager::LoadReport report;
    const ValueVector cards = SaveDataManager::getInstance()->loadProgram(currentData, &report);
    showChange(program->restore(ProgramFile::read(cards)));
    fieldView->refreshInsertButtons();
    // The rest stays in the file until the program is saved again, but the child must know.
    if (report.cardsLeftOut > 0) {
        const std::string limit = std::to_string(program::Program::kCardLimit);
        notices->showBrief(
            LanguageManager::getInstance()->getText(
                "この プログラムは カードが おおすぎるので、\nはじめの " + limit + "まいを だしています。",
                "This program had too many cards;\nthe first " + limit + " are shown."),
            kCutNoticeSeconds);
    }
}

// ---- undo and redo ------------------------------------------------------------------------------------

void FieldScene::recordEdit() {
    // The target is the whole editor's: the program keeps it as the step's.
    program->setTarget(DeviceManager::getInstance()->target.load());
    if (restoringState) return;
    undoHistory.record(program->state());
    refreshUndoButtons();
}

bool FieldScene::canEditNow() const {
    return !fieldView->isHoldingCard() && !palette->paletteGhost && !isOverlayOpen();
}

bool FieldScene::isOverlayOpen() const {
    return numberEntry->numberEditOverlay || target->targetPopup || boards->portPanel ||
           run->sendingOverlay || run->loadingOverlay;
}

bool FieldScene::undo() {
    return takeStep(&program::UndoHistory::undo);
}

bool FieldScene::redo() {
    return takeStep(&program::UndoHistory::redo);
}

bool FieldScene::takeStep(const program::ProgramState* (program::UndoHistory::*step)()) {
    if (!canEditNow()) return false;
    const program::ProgramState* state = (undoHistory.*step)();
    if (!state) return false;
    applyState(*state);
    return true;
}

void FieldScene::applyState(const program::ProgramState& state) {
    restoringState = true;
    // First the target: the cards made again take their code pictures from it.
    DeviceManager* devices = DeviceManager::getInstance();
    const bool newTarget = devices->target.load() != state.target;
    if (newTarget) devices->target = state.target;
    showChange(program->apply(state));
    if (newTarget) refreshTargetVisuals();
    saveField();
    restoringState = false;
    refreshUndoButtons();
}

void FieldScene::refreshUndoButtons() {
    topBar->refreshUndoButtons(undoHistory.canUndo(), undoHistory.canRedo());
}

void FieldScene::refreshTitle() {
    topBar->refreshTitle(currentData ? currentData->shownTitle() : std::string());
}

// ---- the program as text ------------------------------------------------------------------------------

void FieldScene::openProgramView() {
    // The two panels take turns over the right of the field: the board on screen runs on behind
    // the text, which shows its running line.
    simulator->tuckAway();
    if (!programView) {
        // Paper behind the field right of the panel: moved aside at a small zoom, the field's own
        // paper stops short of the right edge.
        const Rect panel = programPanelRect();
        auto* paper = LayerColor::create(Color4B(255, 255, 255, 255),
                                         getContentSize().width - panel.getMaxX(), getContentSize().height);
        paper->setPosition(panel.getMaxX(), 0);
        addChild(paper, -1);
        programPaper = paper;
        programView = ProgramView::create(*program, panel.size);
        if (!programView) return;
        programView->rowAt = [this](const Vec2& point) {
            return fieldView->rowAt(point, programPanelRect());
        };
        programView->onClose = [this] { closeProgramView(); };
        programView->setVisible(false);
        addChild(programView);
    }
    programView->setRunningRow(runningRow);
    programViewOpen = true;
    programView->stopAllActions();
    if (!programView->isVisible()) {
        programView->setVisible(true);
        programView->setPosition(programPanelRect().origin + Vec2(kPanelSlide, 0));
        programView->setOpacity(0);
    }
    programView->runAction(
        Spawn::create(MoveTo::create(kPanelFade, programPanelRect().origin), FadeIn::create(kPanelFade)));
    fieldView->moveAside(true, programPanelRect());
}

void FieldScene::closeProgramView() {
    if (!programViewOpen) return;
    programViewOpen = false;
    simulator->bringBack();
    if (programView) {
        programView->stopAllActions();
        ProgramView* view = programView;
        programView->runAction(Sequence::create(
            Spawn::create(MoveTo::create(kPanelFade, programPanelRect().origin + Vec2(kPanelSlide, 0)),
                          FadeOut::create(kPanelFade)),
            CallFunc::create([view] { view->setVisible(false); })));
    }
    fieldView->moveAside(false, programPanelRect());
}

void FieldScene::setRunningRow(int row) {
    runningRow = row;
    if (programView) programView->setRunningRow(row);
}

// ---- mouse and keyboard -------------------------------------------------------------------------------

void FieldScene::addMouseListener() {
    auto* listener = EventListenerMouse::create();
    listener->onMouseScroll = [this](EventMouse* event) { scrollByWheel(event); };
    listener->onMouseDown = [this](EventMouse* event) {
        if (event->getCursorX() < kPaletteWidth) return;
        if (event->getMouseButton() != EventMouse::MouseButton::BUTTON_MIDDLE) return;
        FieldScrollView* view = fieldView->scrollView;
        view->setZoom(view->getZoom() < 1.0f ? 1.0f : 0.5f);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void FieldScene::scrollByWheel(EventMouse* event) {
    // Under an entry, a chooser, a list or a transfer the field stays where it is.
    if (isOverlayOpen()) return;
    const bool overPalette = event->getCursorX() < kPaletteWidth;
    const float notches = event->getScrollY();
    if (event->getModifiers().ctrl) {
        if (overPalette || notches == 0) return;
        // Turned away from the user it zooms in, as in a web browser.
        FieldScrollView* view = fieldView->scrollView;
        view->setZoomAt(view->getZoom() * std::pow(kWheelZoomFactor, -notches), event->getLocation());
        return;
    }
    if (notches == 0) return;
    if (overPalette) {
        palette->scrollByWheel(notches);
    } else {
        fieldView->scrollByWheel(notches);
    }
}

void FieldScene::addKeyboardListener() {
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](KeyCode code, Event* event) {
        const KeyModifiers modifiers = static_cast<EventKeyboard*>(event)->getModifiers();
        if (code == KeyCode::KEY_ESCAPE) {
            if (closeTopmost()) event->stopPropagation();
            return;
        }
        if (!modifiers.ctrl) return;
        switch (code) {
        case KeyCode::KEY_Z:
            if (modifiers.shift) {
                redo();
            } else {
                undo();
            }
            break;
        case KeyCode::KEY_Y:
            redo();
            break;
        case KeyCode::KEY_PLUS:
        case KeyCode::KEY_EQUAL:
            zoomFieldStep(1);
            break;
        case KeyCode::KEY_SEMICOLON:
            // Where plus is Shift and semicolon (Japanese keyboards).
            if (modifiers.shift) zoomFieldStep(1);
            break;
        case KeyCode::KEY_MINUS:
            zoomFieldStep(-1);
            break;
        case KeyCode::KEY_0:
            if (canEditNow()) fieldView->scrollView->setZoom(1.0f);
            break;
        default:
            return;
        }
        event->stopPropagation();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void FieldScene::addCustomEventListener() {
    auto* listener =
        EventListenerCustom::create(kForegroundEvent, [this](EventCustom*) { boards->startPortScan(); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void FieldScene::zoomFieldStep(int direction) {
    if (!canEditNow()) return;
    fieldView->zoomStep(direction);
}

bool FieldScene::closeTopmost() {
    if (numberEntry->numberEditOverlay) {
        numberEntry->cancelNumberEntry();
        return true;
    }
    if (run->sendingOverlay) {
        // A transfer on its way is stopped by its own button; its finished console closes.
        if (run->isTransferFinished()) run->closeSendingOverlay();
        return true;
    }
    if (run->loadingOverlay) return true;
    if (target->targetPopup) {
        target->closeTargetPopup();
        return true;
    }
    if (boards->portPanel) {
        boards->closePortPanel();
        return true;
    }
    if (simulator->isShown()) {
        simulator->close();
        return true;
    }
    if (programViewOpen) {
        closeProgramView();
        return true;
    }
    if (settings->settingsBarOpen) {
        settings->hideSettingsBar();
        return true;
    }
    return false;
}

// ---- leaving ------------------------------------------------------------------------------------------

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
