#include "field/FieldScene.h"

void FieldScene::startPortStartup() {}
void FieldScene::startPortScan() {}
void FieldScene::startPortConnect() {}
void FieldScene::refreshPortLabel() {}
void FieldScene::openPortPanel() {}
void FieldScene::closePortPanelLater() {}
void FieldScene::closePortPanel() {}
