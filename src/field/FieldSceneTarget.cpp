#include "field/FieldScene.h"

void FieldScene::openTargetPopup() {}
void FieldScene::closeTargetPopupLater() {}
void FieldScene::closeTargetPopup() {}
void FieldScene::refreshTargetVisuals() {}
void FieldScene::selectTab(int) {}
