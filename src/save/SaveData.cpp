/*
 * Builds a save record through engine::createRef, resets its fields to empty, and cuts its title
 * to the shown length.
 */
#include "save/SaveData.h"

#include "engine/Utf8.h"

SaveData* SaveData::create() {
    return engine::createRef<SaveData>();
}

SaveData::~SaveData() = default;

bool SaveData::init() {
    // An identifier of 0 fails hasOwnPaths, so nothing is read or written through this record
    // until a save assigns one.
    identifier = 0;
    title.clear();
    path.clear();
    imagepath.clear();
    modify.clear();
    return true;
}

std::string SaveData::shownTitle() const {
    return std::string(engine::utf8Prefix(title, kShownTitleLength));
}
