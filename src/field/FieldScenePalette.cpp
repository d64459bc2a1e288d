#include "field/FieldScene.h"

using namespace engine;

void FieldScene::fillPalette() {}

void FieldScene::updatePaletteCount(int, int) {}

void FieldScene::paletteTouchEnded(Touch*, Event*) {}
