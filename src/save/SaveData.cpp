#include "save/SaveData.h"

SaveData* SaveData::create() {
    return engine::createRef<SaveData>();
}

SaveData::~SaveData() = default;

bool SaveData::init() {
    identifier = 0;
    title.clear();
    path.clear();
    imagepath.clear();
    modify.clear();
    return true;
}
