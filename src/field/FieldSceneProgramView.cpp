// The program as text: its button beside the settings button, the panel over the right part of
// the field, and the rows moving aside so that the panel hides none of them.
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"
#include "field/ProgramView.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Between the rows and the run controls, below the buttons at the top and above the settings bar.
const Rect kPanel(620, 104, 226, 586);
constexpr float kPanelSlide = 24;
constexpr float kPanelFade = 0.15f;
constexpr float kShiftTime = 0.2f;
constexpr float kGap = 8;
constexpr const char* kShiftKey = "fieldShiftStep";

} // namespace

void FieldScene::addProgramViewButton() {
    // On the settings bar, left of the settings button, on a plate that reaches under the settings
    // button's own: it slides with the bar.
    auto* plate = programViewPlate = Sprite::create("res/r_program_back.png");
    programViewButton = Sprite::create("res/r_program.png");
    if (!plate || !programViewButton) return;
    const float settingsPlate = designSize.width - 100;
    const Size p = plate->getContentSize();
    plate->setPosition(settingsPlate + 36 - p.width / 2, kBarHeight + p.height / 2);
    settingsBar->addChild(plate, -1);
    programViewButton->setPosition(settingsPlate - 27, kBarHeight + p.height / 2);
    settingsBar->addChild(programViewButton);
    addButtonListener(programViewButton, [this] {
        if (programViewOpen) {
            closeProgramView();
        } else {
            openProgramView();
        }
    });
}

void FieldScene::openProgramView() {
    // The two panels take turns over the right of the field: the board on screen runs on behind
    // the text, which shows its running line.
    if (simulator) simulator->tuckAway();
    if (!programView) {
        // Paper behind the field right of the panel: moved aside at a small zoom, the field's own
        // paper stops short of the right edge.
        auto* paper = LayerColor::create(Color4B(255, 255, 255, 255), designSize.width - kPanel.getMaxX(),
                                         designSize.height);
        paper->setPosition(kPanel.getMaxX(), 0);
        addChild(paper, -1);
        programView = ProgramView::create(*this, kPanel.size);
        if (!programView) return;
        programView->rowAt = [this](const Vec2& point) { return rowAt(point); };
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
    schedule([this](float dt) { fieldShiftStep(dt); }, kShiftKey);
}

void FieldScene::closeProgramView() {
    if (!programViewOpen) return;
    programViewOpen = false;
    if (simulator) simulator->bringBack();
    if (programView) {
        programView->stopAllActions();
        ProgramView* view = programView;
        programView->runAction(
            Sequence::create(Spawn::create(MoveTo::create(kPanelFade, kPanel.origin + Vec2(kPanelSlide, 0)),
                                           FadeOut::create(kPanelFade)),
                             CallFunc::create([view] { view->setVisible(false); })));
    }
    schedule([this](float dt) { fieldShiftStep(dt); }, kShiftKey);
}

void FieldScene::fieldShiftStep(float dt) {
    const float target = programViewOpen ? 1.0f : 0.0f;
    const float step = dt / kShiftTime;
    fieldShiftProgress = fieldShiftProgress < target ? std::min(target, fieldShiftProgress + step)
                                                     : std::max(target, fieldShiftProgress - step);
    placeFieldSideways();
    if (fieldShiftProgress == target) unschedule(kShiftKey);
}

void FieldScene::placeFieldSideways() {
    if (!fieldView || fieldRows.empty()) return;
    Node* content = fieldView->container;
    const float zoom = fieldView->getZoom();
    const float centre = fieldView->getViewSize().width / 2;
    // Centred: where zooming about the view centre keeps the rows.
    const float centred = centre * (1 - zoom);
    float shift = 0;
    if (fieldShiftProgress > 0) {
        // The rows reach from the add buttons, left of the number plates, to the row heads' right.
        const CardSprite* head = fieldRows.front().at(0);
        const float right = head->getPositionX() + head->getContentSize().width / 2;
        static const float reachLeft = [] {
            Sprite* plate = Sprite::create("res/r_field_no.png");
            Sprite* button = Sprite::create("res/r_btn_add.png");
            return (plate ? plate->getContentSize().width : 0) +
                   (button ? button->getContentSize().width : 0);
        }();
        const float left = head->getPositionX() - head->getContentSize().width / 2 - reachLeft;
        // Centred in the room between the palette and the panel, never left of the palette.
        const float roomLeft = kPaletteWidth + 2;
        const float roomRight = kPanel.getMinX() - kGap;
        const float middle = (roomLeft + roomRight) / 2 - (left + right) / 2 * zoom;
        const float aside = std::max(middle, roomLeft - left * zoom);
        const float eased = fieldShiftProgress * fieldShiftProgress * (3 - 2 * fieldShiftProgress);
        shift = std::max(0.0f, centred - aside) * eased;
    }
    content->setPositionX(centred - shift);
}

int FieldScene::rowAt(const Vec2& worldPoint) const {
    if (!fieldView || worldPoint.x < kPaletteWidth) return -1;
    if (programViewOpen && worldPoint.x >= kPanel.getMinX()) return -1;
    // Not over the run controls at the right.
    if (worldPoint.x > kPanel.getMaxX()) return -1;
    const Vec2 p = fieldView->container->convertToNodeSpace(worldPoint);
    for (std::size_t i = 0; i < fieldRows.size(); ++i) {
        if (fieldRows[i].empty()) continue;
        const CardSprite* head = fieldRows[i].at(0);
        if (std::fabs(p.y - head->getPositionY()) <= head->getContentSize().height / 2)
            return static_cast<int>(i);
    }
    return -1;
}

void FieldScene::setRunningRow(int row) {
    runningRow = row;
    if (programView) programView->setRunningRow(row);
}
