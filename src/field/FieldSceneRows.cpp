#include "field/FieldScene.h"

using namespace engine;

bool FieldScene::hoverCardClean(CardSprite*, const Vec2&) {
    return false;
}

bool FieldScene::dropOnCardClean(CardSprite*, const Vec2&) {
    return false;
}

void FieldScene::deleteCard(CardSprite*) {}

void FieldScene::insertRow(int) {}

void FieldScene::deleteRow(int) {}

void FieldScene::moveRowCard(CardSprite*, CardSprite*) {}
