/*
 * Gives the field scene's run, stop, overlay, console and transfer-error entry points bodies that
 * do nothing, so each call to them has no effect.
 */
#include "field/FieldScene.h"

#include "link/KestrelAppsError.h"

void FieldScene::runProgram() {}
void FieldScene::stopProgram() {}
void FieldScene::showLoadingOverlay() {}
void FieldScene::removeLoadingOverlay() {}
void FieldScene::showSendingOverlay() {}
void FieldScene::appendConsoleChar(char) {}
void FieldScene::finishSendingOverlay() {}
void FieldScene::closeSendingOverlay() {}
void FieldScene::showTransferError(const KestrelAppsError&) {}
