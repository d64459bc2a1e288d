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

// As the editor's other notices look.
constexpr float kNoticeTop = 36;
constexpr float kNoticeFontSize = 22;
constexpr float kNoticeRim = 3;
constexpr float kNoticePaddingX = 18;
constexpr float kNoticePaddingY = 10;
constexpr float kNoticeTime = 3;
constexpr float kNoticeFade = 0.4f;
const Color4B kNoticeRimColour(236, 130, 30, 255);
const Color4B kNoticeFill(255, 246, 220, 255);
const Color4B kNoticeText(110, 55, 0, 255);

// The mark's drawn width on the card; its touch area is a fingertip's square whatever the zoom.
constexpr float kMarkWidth = 30;
constexpr float kMarkInset = 4;

} // namespace

TryMark::TryMark(Node& host, FieldSimulator& simulator, DirectTyping& typing, float left, float right,
                 float top)
    : host_(host), simulator_(simulator), typing_(typing) {
    mark = Sprite::create(LanguageManager::getInstance()->getResourcePath("res/r_play.png"));
    if (!mark) mark = Sprite::create();
    if (mark->getContentSize().width > 0) mark->setScale(kMarkWidth / mark->getContentSize().width);
    mark->retain(); // moves from card to card
    mark->setVisible(false);

    const std::string text = LanguageManager::getInstance()->getText(
        "くりかえしの カードは\nプログラムの なかで つかってね。", "Loop cards only work\ninside a program.");
    Label* label = Label::createWithSystemFont(text, "", kNoticeFontSize, Size::ZERO, TextHAlignment::CENTER);
    label->setTextColor(kNoticeText);
    const Size textSize = label->getContentSize();
    const float width = std::ceil(textSize.width + 2 * kNoticePaddingX);
    const float height = std::ceil(textSize.height + 2 * kNoticePaddingY);
    notice = LayerColor::create(kNoticeRimColour, width, height);
    LayerColor* fill = LayerColor::create(kNoticeFill, width - 2 * kNoticeRim, height - 2 * kNoticeRim);
    fill->setPosition(kNoticeRim, kNoticeRim);
    notice->addChild(fill);
    label->setPosition(width / 2, height / 2);
    notice->addChild(label);
    notice->setCascadeOpacityEnabled(true);
    notice->setPosition(std::round((left + right - width) / 2), top - kNoticeTop - height);
    notice->setVisible(false);
    host_.addChild(notice, 2);
}

TryMark::~TryMark() {
    mark->removeFromParent();
    mark->release();
}

void TryMark::listen() {
    PressButton::listen(
        mark,
        [this](const Vec2& location) {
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
        card->addChild(mark, 20);
    }
    const Size size = card->getContentSize();
    const float half = mark->getBoundingBox().size.width / 2;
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
    const std::optional<std::string> text = sim::DirectCommand::tryCode(target, code.text);
    if (!text) {
        showNotice();
        return;
    }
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
    notice->stopAllActions();
    notice->setOpacity(255);
    notice->setVisible(true);
    LayerColor* shown = notice;
    notice->runAction(Sequence::create(DelayTime::create(kNoticeTime - kNoticeFade),
                                       FadeOut::create(kNoticeFade),
                                       CallFunc::create([shown] { shown->setVisible(false); })));
}
