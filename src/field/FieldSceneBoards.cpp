/*
 * Keeps which board registry the editors use: the one passed to setBoardRegistry, or else the
 * shared instance.
 */
#include "field/FieldScene.h"

#include "link/KestrelCardSerialManager.h"

namespace {

KestrelCardSerialManager* registryOverride = nullptr;

} // namespace

void FieldScene::setBoardRegistry(KestrelCardSerialManager* registry) { registryOverride = registry; }

KestrelCardSerialManager* FieldScene::boardRegistry() {
    // Read at each call, so a later setBoardRegistry, or null to go back to the shared instance,
    // takes effect at once.
    return registryOverride ? registryOverride : KestrelCardSerialManager::getInstance();
}

void FieldScene::startPortStartup() {}
void FieldScene::startPortScan() {}
void FieldScene::startPortConnect() {}
void FieldScene::refreshPortLabel() {}
void FieldScene::openPortPanel() {}
void FieldScene::closePortPanelLater() {}
void FieldScene::closePortPanel() {}
