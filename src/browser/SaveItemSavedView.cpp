#include "browser/SaveItemSavedView.h"

#include "browser/SaveItemViewListener.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "save/SaveDataManager.h"

using namespace engine;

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

void SaveItemSavedView::setData(SaveData* record) {
    SaveItemView::setData(record);
    thumbnailNode->removeAllChildren();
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
    picture->setPosition(150, 150);
    thumbnailNode->addChild(picture);
}

void SaveItemSavedView::handleTitleTap() {
    if (listener != nullptr) listener->onItemTitleTap(this);
}
