#include "field/FieldScene.h"

#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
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
#include "field/StepControls.h"
#include "field/TargetChooser.h"
#include "field/TopBar.h"
#include "field/TryMark.h"
#include "link/KestrelAppsError.h"
#include "link/KestrelCardSerialManager.h"
#include "save/ProgramFile.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "widgets/CardSprite.h"

#include <cmath>
#include <string>
#include <utility>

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

    // The field first: its rows are the program's geometry.
    fieldView = std::make_unique<FieldView>(*this, designSize, kPaletteWidth);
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
    // Undo and redo beside the return button, drawn under its plate, and the program's title.
    topBar = std::make_unique<TopBar>(*this, designSize);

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

    // Notices stand between the palette and the undo plate, so that no button is hidden.
    const float noticeRight =
        topBar->undoPlate ? topBar->undoPlate->getBoundingBox().getMinX() : designSize.width - 120;
    notices =
        std::make_unique<Notices>(*this, kPaletteWidth, noticeRight, designSize.height,
                                  std::to_string(program::Program::lineNumber(FieldView::kRowCount - 1)));
    numberEntry = std::make_unique<NumberEntry>(*this);
    typing = std::make_unique<DirectTyping>(lifeline);
    stepping = std::make_unique<StepControls>(*this, *program, *simulator, *fieldView, *typing, designSize);
    tryMark =
        std::make_unique<TryMark>(*this, *simulator, *typing, kPaletteWidth, noticeRight, designSize.height);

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
    return true;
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
    simulator->beforeRun = [this] { captureThumbnail([] {}); };
    simulator->showText = [this] { openProgramView(); };
    simulator->isTextShown = [this] { return programViewOpen; };
    simulator->hideText = [this] { closeProgramView(); };
    simulator->runningRowChanged = [this](int row) { setRunningRow(row); };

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
    tryMark->showBoards = [this] { settings->showSettingsBar(); };
    tryMark->listen();
    fieldView->cardTouched = [this](CardSprite* card) { tryMark->follow(card); };
    palette->cardTouched = [this](CardSprite* card) { tryMark->follow(card); };
}

void FieldScene::showChange(const program::Change& change) {
    fieldView->follow(change);
    palette->follow(change);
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
    const Size visible = Director::getInstance()->getVisibleSize();
    const int width = static_cast<int>(visible.width);
    const int height = static_cast<int>(visible.height);
    SaveDataManager* manager = SaveDataManager::getInstance();

    RefPtr<RenderTexture> screen = RenderTexture::create(width, height, Texture2D::PixelFormat::RGB888);
    RefPtr<RenderTexture> thumbnail =
        RenderTexture::create(static_cast<int>(kThumbnailSide), static_cast<int>(kThumbnailSide));
    if (!screen || !thumbnail || !fieldView || height <= 0) {
        // No picture, but whoever waits for it (the return to the browser) goes on.
        manager->saveImage(currentData, nullptr, std::move(done));
        return;
    }

    // The content node alone, at its own offset and zoom; the rows centred even while they make
    // room for the program view, and without the mark of the running row.
    Node* content = fieldView->scrollView->container;
    const float sideways = content->getPositionX();
    content->setPositionX(fieldView->centredX());
    {
        const FieldSimulator::RowMarkHidden hidden(simulator.get());
        screen->begin();
        content->visit();
        screen->end();
    }
    content->setPositionX(sideways);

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
    const ValueVector cards = SaveDataManager::getInstance()->loadProgram(currentData);
    showChange(program->restore(ProgramFile::read(cards), fieldView->frame()));
    fieldView->refreshInsertButtons();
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
        auto* paper = LayerColor::create(Color4B(255, 255, 255, 255), designSize.width - kPanel.getMaxX(),
                                         designSize.height);
        paper->setPosition(kPanel.getMaxX(), 0);
        addChild(paper, -1);
        programView = ProgramView::create(*program, kPanel.size);
        if (!programView) return;
        programView->rowAt = [this](const Vec2& point) { return fieldView->rowAt(point, kPanel); };
        programView->onClose = [this] { closeProgramView(); };
        programView->setVisible(false);
        addChild(programView);
    }
    programView->setRunningRow(runningRow);
    programViewOpen = true;
    programView->stopAllActions();
    if (!programView->isVisible()) {
        programView->setVisible(true);
        programView->setPosition(kPanel.origin + Vec2(kPanelSlide, 0));
        programView->setOpacity(0);
    }
    programView->runAction(
        Spawn::create(MoveTo::create(kPanelFade, kPanel.origin), FadeIn::create(kPanelFade)));
    fieldView->moveAside(true, kPanel);
}

void FieldScene::closeProgramView() {
    if (!programViewOpen) return;
    programViewOpen = false;
    simulator->bringBack();
    if (programView) {
        programView->stopAllActions();
        ProgramView* view = programView;
        programView->runAction(
            Sequence::create(Spawn::create(MoveTo::create(kPanelFade, kPanel.origin + Vec2(kPanelSlide, 0)),
                                           FadeOut::create(kPanelFade)),
                             CallFunc::create([view] { view->setVisible(false); })));
    }
    fieldView->moveAside(false, kPanel);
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
