/*
 * Builds the sliding bar at the foot of the editor and its controls. The constructor makes the
 * outer layer and, right of the palette, its body: a white background with a blue band across it.
 * `addControls` must come after it, since it adds the labels, the settings button on its plate
 * and, when both of its images load, the program-text button to the outer layer, and then leaves
 * the bar closed. Only the outer layer moves: a 0.2 s `MoveTo` to y 0 opens it, and one to
 * `kShownWhenClosed - height_` closes it. `settingsBarOpen` holds the side the last call chose,
 * and the settings button's tap toggles on it.
 */
#include "field/SettingsBar.h"

#include "engine/ActionInterval.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "field/EditorButton.h"
#include "locale/LanguageManager.h"
#include "widgets/Theme.h"

using namespace engine;

namespace {

constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr const char* kCopyrightUrl = "https://kestrel-cards.example.org/copyright";

} // namespace

// The body starts at the palette's right edge and fills the rest of the width; for example, a 1024
// wide design with a 200 wide palette gives an 824 wide body at x 200.
SettingsBar::SettingsBar(const Size& designSize, float paletteWidth, float height)
    : designSize_(designSize), height_(height) {
    settingsBar = Layer::create();
    barBody = Layer::create();
    barBody->setContentSize(Size(designSize.width - paletteWidth, height_));
    barBody->setPosition(paletteWidth, 0);
    settingsBar->addChild(barBody);
    barBody->addChild(
        LayerColor::create(Color4B(255, 255, 255, 255), designSize.width - paletteWidth, height_));
    // The band covers y 30 to 96 of the body, so the labels at y 10 sit on the white strip below
    // it.
    auto* band = LayerColor::create(kThemeBlue, designSize.width - paletteWidth, 66);
    band->setPosition(0, 30);
    barBody->addChild(band);
}

void SettingsBar::addControls() {
    // On the white foot of the bar, in the theme's deep blue, which reads there.
    copyright = Label::createWithSystemFont(
        LanguageManager::getInstance()->getText("© 2026 Kestrel Cards を つくった ひとたち",
                                                "© 2026 Kestrel Cards developers"),
        "Helvetica", 12);
    // Anchored at its bottom right corner, the label ends 8 from the screen's right edge whatever
    // the length of the chosen language's text.
    copyright->setAnchorPoint(Vec2(1, 0));
    copyright->setColor(theme::kDeepBlue);
    copyright->setPosition(designSize_.width - 8, 10);
    settingsBar->addChild(copyright);
    auto* version = Label::createWithSystemFont("Ver 1.2.0", "Helvetica", 12);
    version->setAnchorPoint(Vec2(0, 0));
    version->setColor(theme::kDeepBlue);
    // The version label is anchored at its left edge, so it grows to the right from x 278.
    version->setPosition(278, 10);
    settingsBar->addChild(version);
    settingsBack = Sprite::create("res/r_setting_back1.png");
    {
        const Size s = settingsBack->getContentSize();
        // Half the image's height above `height_` puts the plate's bottom edge on the bar's top
        // edge and its right edge on the screen's edge, so it stands out above the bar and stays
        // in view while the bar is closed.
        settingsBack->setPosition(designSize_.width - s.width / 2, height_ + s.height / 2);
    }
    settingsBar->addChild(settingsBack);
    settingsButton = Sprite::create("res/r_setting.png");
    {
        const Size s = settingsButton->getContentSize();
        // The button sits 10 left of and 10 above the centre of its plate.
        settingsButton->setPosition(designSize_.width - s.width / 2 - 10, height_ + s.height / 2 + 10);
    }
    settingsBar->addChild(settingsButton);
    // The bar starts closed: it is lowered by its height less `kShownWhenClosed`, so with a height
    // of 100 it sits at y -96. The plates above it stay on screen because they are its children.
    settingsBar->setPosition(0, kShownWhenClosed - height_);

    // Left of the settings button, on a plate that reaches under the settings button's own: it
    // slides with the bar.
    programViewPlate = Sprite::create("res/r_program_back.png");
    programViewButton = Sprite::create("res/r_program.png");
    // If either image fails to load, both pointers are cleared, so the touch and tap code below
    // skips the button and its plate together.
    if (programViewPlate && programViewButton) {
        // The plate's right edge is 36 right of this line, so it reaches under the settings plate;
        // z -1 draws it below that plate.
        const float settingsPlate = designSize_.width - 100;
        const Size p = programViewPlate->getContentSize();
        programViewPlate->setPosition(settingsPlate + 36 - p.width / 2, height_ + p.height / 2);
        settingsBar->addChild(programViewPlate, -1);
        programViewButton->setPosition(settingsPlate - 27, height_ + p.height / 2);
        settingsBar->addChild(programViewButton);
    } else {
        programViewPlate = nullptr;
        programViewButton = nullptr;
    }

    // The null check skips `programViewPlate` when it was cleared above.
    for (Node* panel : {static_cast<Node*>(barBody), static_cast<Node*>(settingsBack),
                        static_cast<Node*>(programViewPlate)})
        if (panel) EditorButton::takeTouchesOn(panel);
    EditorButton::listen(settingsButton, [this] {
        if (settingsBarOpen) {
            hideSettingsBar();
        } else {
            showSettingsBar();
        }
    });
    // The tap opens the link only when a platform object exists; otherwise nothing happens.
    EditorButton::listen(copyright, [] {
        // What the application's openURL does, without needing the application object.
        if (Platform* platform = getPlatform()) platform->openURL(kCopyrightUrl);
    });
    if (programViewButton) {
        EditorButton::listen(programViewButton, [this] {
            if (onProgramText) onProgramText();
        });
    }
}

void SettingsBar::showSettingsBar() {
    // Stopping the running slide first lets a tap during a slide replace it instead of leaving two
    // moves to fight over the position. The flag changes at once, not when the slide ends, so a
    // second tap reverses the slide at once.
    settingsBar->stopAllActions();
    settingsBar->runAction(MoveTo::create(0.2f, Vec2(0, 0)));
    settingsBarOpen = true;
}

void SettingsBar::hideSettingsBar() {
    settingsBar->stopAllActions();
    settingsBar->runAction(MoveTo::create(0.2f, Vec2(0, kShownWhenClosed - height_)));
    settingsBarOpen = false;
}
