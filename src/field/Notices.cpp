#include "field/Notices.h"

#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "locale/LanguageManager.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace {

// Notices: pale yellow cards with an orange rim, stacked under the title over the field, between
// the palette and the undo plate so that no button is hidden.
constexpr float kNoticeTop = 36;
constexpr float kNoticeMargin = 8;
constexpr float kNoticeGap = 6;
constexpr float kNoticeFontSize = 22;
constexpr float kNoticeRim = 3;
constexpr float kNoticePaddingX = 18;
constexpr float kNoticePaddingY = 10;
const Color4B kNoticeRimColour(236, 130, 30, 255);
const Color4B kNoticeFill(255, 246, 220, 255);
const Color4B kNoticeText(110, 55, 0, 255);

// Long enough to be read twice by a slow reader; the fade is its last part.
constexpr float kInsertNoticeTime = 3;
constexpr float kInsertNoticeFade = 0.4f;

} // namespace

Notices::Notices(Node& host, float left, float right, float top, const std::string& lastRow)
    : host_(host), left_(left + kNoticeMargin), right_(right - kNoticeMargin), top_(top - kNoticeTop) {
    const LanguageManager* language = LanguageManager::getInstance();
    saveNotice =
        buildNotice(language->getText("ほぞん できません。\nいまの プログラムは まだ のこって いません。",
                                      "Can't save.\nThis program is not kept yet."));
    insertNotice = buildNotice(language->getText(
        lastRow + "ばんの ぎょうに カードが あるよ。\nカードを うごかすと ぎょうを ふやせるよ。",
        "Row " + lastRow + " has a card.\nMove it away to add a row."));
    placeNotices();
}

void Notices::showSaveFailed(bool failed) {
    if (!saveNotice || saveNotice->isVisible() == failed) return;
    saveNotice->setVisible(failed);
    placeNotices();
}

LayerColor* Notices::buildNotice(const std::string& text) {
    const float left = left_;
    const float right = right_;
    Label* label = Label::createWithSystemFont(text, "", kNoticeFontSize, Size::ZERO, TextHAlignment::CENTER);
    label->setTextColor(kNoticeText);
    const Size textSize = label->getContentSize();
    // A font wider than ours is squeezed rather than let out of the card.
    const float room = right - left - 2 * kNoticePaddingX;
    const float scale = textSize.width > room ? room / textSize.width : 1;
    label->setScale(scale);
    const float width = std::ceil(textSize.width * scale + 2 * kNoticePaddingX);
    const float height = std::ceil(textSize.height * scale + 2 * kNoticePaddingY);
    LayerColor* notice = LayerColor::create(kNoticeRimColour, width, height);
    LayerColor* fill = LayerColor::create(kNoticeFill, width - 2 * kNoticeRim, height - 2 * kNoticeRim);
    fill->setPosition(kNoticeRim, kNoticeRim);
    notice->addChild(fill);
    label->setPosition(width / 2, height / 2);
    notice->addChild(label);
    notice->setCascadeOpacityEnabled(true);
    notice->setPositionX(std::round((left + right - width) / 2));
    notice->setVisible(false);
    // Above the field and its buttons, below every overlay added later. It takes no touch.
    host_.addChild(notice);
    return notice;
}

void Notices::placeNotices() {
    // The save notice first: a lost save matters more than a refused insert.
    float top = top_;
    for (LayerColor* notice : {saveNotice, briefNotice, insertNotice}) {
        if (!notice || !notice->isVisible()) continue;
        notice->setPositionY(top - notice->getContentSize().height);
        top -= notice->getContentSize().height + kNoticeGap;
    }
}

void Notices::showFor(LayerColor* notice, float seconds, std::function<void()> gone) {
    // A fresh showing starts the time again.
    notice->stopAllActions();
    notice->setOpacity(255);
    notice->setVisible(true);
    placeNotices();
    notice->runAction(Sequence::create(DelayTime::create(std::max(0.0f, seconds - kInsertNoticeFade)),
                                       FadeOut::create(kInsertNoticeFade),
                                       CallFunc::create([this, notice, gone] {
                                           notice->setVisible(false);
                                           if (gone) gone();
                                           placeNotices();
                                       })));
}

void Notices::showBrief(const std::string& text, float seconds) {
    if (!briefNotice || text != briefText) {
        hideBrief();
        briefNotice = buildNotice(text);
        briefText = text;
    }
    if (!briefNotice) return;
    LayerColor* notice = briefNotice;
    showFor(notice, seconds, [this, notice] {
        if (briefNotice != notice) return;
        notice->removeFromParent();
        briefNotice = nullptr;
        briefText.clear();
    });
}

void Notices::hideBrief() {
    if (!briefNotice) return;
    briefNotice->stopAllActions();
    briefNotice->removeFromParent();
    briefNotice = nullptr;
    briefText.clear();
    placeNotices();
}

void Notices::showInsertNotice() {
    if (!insertNotice) return;
    showFor(insertNotice, kInsertNoticeTime, {});
}

void Notices::hideInsertNotice() {
    if (!insertNotice || !insertNotice->isVisible()) return;
    insertNotice->stopAllActions();
    insertNotice->setVisible(false);
    placeNotices();
}
