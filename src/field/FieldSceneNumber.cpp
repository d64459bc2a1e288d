/*
 * Defines FieldScene's openNumberEditor, which takes an input card, and applyNumber, which takes
 * an edit box.
 */
#include "field/FieldScene.h"

using namespace engine;

void FieldScene::openNumberEditor(InputCardSprite*) {}

void FieldScene::applyNumber(ui::EditBox*) {}
