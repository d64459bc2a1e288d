/*
 * Derives a texture's design size from its pixel size: for example, 200 px at a content scale
 * factor of 2 gives 100.
 */
#include "engine/Texture2D.h"

#include "engine/Director.h"

namespace engine {

Size Texture2D::getContentSize() const {
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(static_cast<float>(pixelsWide_) / scale, static_cast<float>(pixelsHigh_) / scale);
}

} // namespace engine
