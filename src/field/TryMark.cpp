/*
 * Keeps one play mark that follow moves from card to card, pinned in the followed card's top right
 * corner and held by this object across those moves. A press counts only while the mark is shown
 * on that card, the card is visible and the touch falls in the mark's area; it then tries the card
 * with its current tab, index and value. tryCard fills the card's code with its number, turns it
 * into a direct command for the current target, and sends it to the board on screen or to a real
 * board, or shows the board selector. Loop cards, and code with no direct command, get a short
 * notice instead.
 */
#include "field/TryMark.h"

#include "cards/CardNumber.h"
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "field/DirectTyping.h"
#include "field/FieldSimulator.h"
#include "locale/LanguageManager.h"
#include "sim/DirectCommand.h"
#include "widgets/CardSprite.h"
#include "widgets/PressButton.h"
#include "widgets/TouchArea.h"

#include <cmath>

using namespace engine;

namespace {

// How long the word on a loop card stays.
constexpr float kNoticeTime = 3;

// The mark's drawn width on the card; its touch area is a fingertip's square whatever the zoom.
constexpr float kMarkWidth = 30;
// Gap between the mark and the card's top and right edges.
constexpr float kMarkInset = 4;

} // namespace

TryMark::TryMark(Node& host, FieldSimulator& simulator, DirectTyping& typing)
    : host_(host), simulator_(simulator), typing_(typing) {
    mark = Sprite::create(LanguageManager::getInstance()->getResourcePath("res/r_play.png"));
    // An empty sprite stands in when the image is missing, so the mark is never null.
    if (!mark) mark = Sprite::create();
    // With a 60-wide image the scale is 0.5; a zero width leaves the scale as it is.
    if (mark->getContentSize().width > 0) mark->setScale(kMarkWidth / mark->getContentSize().width);
    // Retained so that taking it off one card does not free it; released in the destructor.
    mark->retain(); // moves from card to card
    mark->setVisible(false);
}

TryMark::~TryMark() {
    mark->removeFromParent();
    mark->release();
}

void TryMark::listen() {
    PressButton::listen(
        mark,
        [this](const Vec2& location) {
            // The parent check rejects a press while the mark is not on the card being followed.
            return card_ && mark->isVisible() && mark->getParent() == card_.get() && card_->isVisible() &&
                   TouchArea::contains(mark, location, card_.get());
        },
        [this] {
            if (card_) tryCard(card_->tab, card_->index, card_->value);
        });
}

void TryMark::follow(CardSprite* card) {
    card_ = card;
    if (!card) {
        mark->removeFromParent();
        mark->setVisible(false);
        return;
    }
    if (mark->getParent() != card) {
        mark->removeFromParent();
        // Drawn at z order 20, above the card's other children.
        card->addChild(mark, 20);
    }
    const Size size = card->getContentSize();
    const float half = mark->getBoundingBox().size.width / 2;
    // The scaled width sets the corner: at 30 wide, half is 15, so the mark sits 19 in from the
    // top and right.
    mark->setPosition(size.width - half - kMarkInset, size.height - half - kMarkInset);
    mark->setVisible(true);
}

void TryMark::tryCard(int tab, int index, const std::string& value) {
    DeviceManager* device = DeviceManager::getInstance();
    CardCode code = device->getCardCode(index, tab);
    if (code.loop.edge != LoopEdge::none) {
        showNotice();
        return;
    }
    if (!code.placeholder.empty())
        code.text =
            replacePlaceholder(std::move(code.text), code.placeholder, boardNumber(code.range, value));
    const auto target = static_cast<Target>(device->target.load());
    // A missing result means the code has no direct command, and it gets the same notice.
    const std::optional<std::string> text = sim::DirectCommand::tryCode(target, code.text);
    if (!text) {
        showNotice();
        return;
    }
    // With no chooser set, the board on screen is used.
    const BoardChoice choice = chosenBoard ? chosenBoard() : BoardChoice::simulator;
    switch (choice) {
    case BoardChoice::none:
        if (showBoards) showBoards();
        break;
    case BoardChoice::simulator:
        simulator_.type(*text);
        break;
    case BoardChoice::realBoard:
        typing_.begin(*text);
        break;
    }
}

void TryMark::showNotice() {
    if (!tell) return;
    tell(LanguageManager::getInstance()->getText("くりかえしの カードは\nプログラムの なかで つかってね。",
                                                 "Loop cards only work\ninside a program."),
         kNoticeTime);
}
