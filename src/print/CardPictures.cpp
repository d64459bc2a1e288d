/*
 * Draws cards into pictures for a printed sheet and caches the result by tab, index and number
 * value. The picture is added to the caller's `pictures`, and the cache maps each key to its place
 * there. Failures are cached as -1, so a card that cannot be drawn is not tried again. One
 * CardPictures should therefore be used with only one `pictures` vector.
 */
#include "print/CardPictures.h"

#include "cards/DeviceManager.h"
#include "engine/Director.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "widgets/CardSprite.h"

#include <cmath>

using namespace engine;

namespace {

// The card sprite the field makes for a card: a number card carries its number.
RefPtr<CardSprite> cardSprite(int tab, int index, const std::string& value) {
    // A card with no picture path gives no sprite, so it is not drawn.
    if (DeviceManager::getInstance()->getCardPicture(index, tab).empty()) return nullptr;
    CardSprite* sprite = CardSprite::createCard(index, tab);
    if (sprite == nullptr) return nullptr;
    // An empty value leaves the sprite's number as createCard made it.
    if (!value.empty()) sprite->setValue(value);
    return RefPtr<CardSprite>(sprite);
}

} // namespace

int CardPictures::pictureOf(int tab, int index, const std::string& value,
                            std::vector<SheetPicture>& pictures) {
    const auto key = std::make_tuple(tab, index, value);
    // A cached -1 is returned as well, so a failed card is not drawn a second time.
    if (const auto found = made_.find(key); found != made_.end()) return found->second;
    int made = -1;
    const RefPtr<CardSprite> card = cardSprite(tab, index, value);
    if (card && card->face) {
        const Size size = card->face->getContentSize();
        // The size is rounded up so that a fractional face is not cut off: 199.5 by 111.2 gives a
        // 200 by 112 texture.
        const int width = static_cast<int>(std::ceil(size.width));
        const int height = static_cast<int>(std::ceil(size.height));
        RefPtr<RenderTexture> texture = RenderTexture::create(width, height);
        SheetPicture picture;
        if (texture && width > 0 && height > 0) {
            card->setPosition(static_cast<float>(width) / 2, static_cast<float>(height) / 2);
            texture->begin();
            card->visit();
            texture->end();
            if (texture->readPixels(picture.rgba)) {
                // The size is taken from the texture's pixels rather than from `width` and
                // `height`, because the texture is made at the content scale.
                picture.width = texture->getTexture()->getPixelsWide();
                picture.height = texture->getTexture()->getPixelsHigh();
                made = static_cast<int>(pictures.size());
                pictures.push_back(std::move(picture));
            }
        }
    }
    // Cached whether the card was drawn or not, so the result for each key is fixed for this
    // object's life.
    made_.emplace(key, made);
    return made;
}
