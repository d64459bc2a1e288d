#include "browser/SaveItemSavedView.h"

#include "browser/SaveItemViewListener.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "save/SaveDataManager.h"

#include <map>

using namespace engine;

namespace {

// How many items show each cached thumbnail. Once none does, the texture leaves the cache: a
// browser scrolled through hundreds of programs must not keep every thumbnail it passed.
std::map<std::string, int>& thumbnailUsers() {
    static std::map<std::string, int> users;
    return users;
}

} // namespace

SaveItemSavedView* SaveItemSavedView::create(SaveData* record) {
    auto* item = new SaveItemSavedView();
    if (!item->initWithData(record)) {
        delete item;
        return nullptr;
    }
    item->setData(record);
    item->autorelease();
    return item;
}

SaveItemSavedView::~SaveItemSavedView() {
    dropThumbnailKey();
}

void SaveItemSavedView::releaseThumbnail() {
    if (thumbnailNode != nullptr) thumbnailNode->removeAllChildren();
    dropThumbnailKey();
}

void SaveItemSavedView::dropThumbnailKey() {
    if (thumbnailKey.empty()) return;
    auto& users = thumbnailUsers();
    if (const auto it = users.find(thumbnailKey); it != users.end() && --it->second <= 0) {
        users.erase(it);
        Director::getInstance()->getTextureCache()->removeTextureForKey(thumbnailKey);
    }
    thumbnailKey.clear();
}

void SaveItemSavedView::setData(SaveData* record) {
    SaveItemView::setData(record);
    releaseThumbnail();
    std::string path;
    if (record != nullptr && !record->imagepath.empty()) {
        const std::string full = SaveDataManager::getInstance()->getImageFullPath(record);
        if (FileUtils::getInstance()->isFileExist(full)) {
            // The cached image may be older than the file.
            Director::getInstance()->getTextureCache()->removeTextureForKey(full);
            path = full;
        }
    }
    Sprite* picture = createPicture(path);
    // The placeholder stays cached: it is the app's own image, shared by every item.
    if (!path.empty() && Director::getInstance()->getTextureCache()->getTextureForKey(path) != nullptr) {
        thumbnailKey = path;
        ++thumbnailUsers()[path];
    }
    picture->setPosition(150, 150);
    thumbnailNode->addChild(picture);
}

void SaveItemSavedView::handleTitleTap() {
    if (listener != nullptr) listener->onItemTitleTap(this);
}
