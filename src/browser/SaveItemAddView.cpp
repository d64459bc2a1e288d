/*
 * Builds the row's first item: base init with no record, the placeholder picture (an empty path),
 * and a title in the current language.
 */
#include "browser/SaveItemAddView.h"

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "locale/LanguageManager.h"

using namespace engine;

SaveItemAddView* SaveItemAddView::create() {
    return createRef<SaveItemAddView>();
}

bool SaveItemAddView::init() {
    if (!initWithData(nullptr)) return false;
    Sprite* picture = createPicture("");
    picture->setPosition(150, 150);
    thumbnailNode->addChild(picture);
    titleLabel->setString(LanguageManager::getInstance()->getText("あたらしくはじめる", "Create new code"));
    return true;
}
