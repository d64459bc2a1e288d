// The mouse and the keyboard in the editor: the wheel scrolls by rows, Ctrl with the wheel or
// with plus, minus and 0 zooms, Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Escape closes what
// is open.
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// A turn of the wheel eases over twice this.
constexpr float kWheelDuration = 0.08f;
// One notch of Ctrl and the wheel zooms by this factor; a key press by this step.
constexpr float kWheelZoomFactor = 1.1f;
constexpr float kZoomStep = 0.1f;
// Between two palette cards when the palette has fewer than two.
constexpr float kPaletteGap = 20;

using KeyCode = EventKeyboard::KeyCode;

} // namespace

void FieldScene::addMouseListener() {
    auto* listener = EventListenerMouse::create();
    listener->onMouseScroll = [this](EventMouse* event) { scrollByWheel(event); };
    listener->onMouseDown = [this](EventMouse* event) {
        if (event->getCursorX() < kPaletteWidth) return;
        if (event->getMouseButton() != EventMouse::MouseButton::BUTTON_MIDDLE) return;
        fieldView->setZoom(fieldView->getZoom() < 1.0f ? 1.0f : 0.5f);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void FieldScene::scrollByWheel(EventMouse* event) {
    // Under an entry, a chooser, a list or a transfer the field stays where it is.
    if (isOverlayOpen()) return;
    const bool overPalette = event->getCursorX() < kPaletteWidth;
    const float notches = event->getScrollY();
    if (event->getModifiers().ctrl) {
        if (overPalette || notches == 0) return;
        // Turned away from the user it zooms in, as in a web browser.
        fieldView->setZoomAt(fieldView->getZoom() * std::pow(kWheelZoomFactor, -notches),
                             event->getLocation());
        return;
    }
    if (notches == 0) return;
    if (overPalette) {
        float pitch = 0;
        if (paletteItems.size() >= 2) {
            pitch = std::fabs(paletteItems.at(0)->getPositionY() - paletteItems.at(1)->getPositionY());
        } else if (!paletteItems.empty()) {
            pitch = paletteItems.at(0)->getContentSize().height + kPaletteGap;
        }
        paletteView->scrollBySmoothly(Vec2(0, pitch * notches), kWheelDuration);
        return;
    }
    if (fieldRows.empty()) return;
    const float row = fieldRows.front().at(0)->getContentSize().height * fieldView->getZoom();
    fieldView->scrollBySmoothly(Vec2(0, row * notches), kWheelDuration);
}

void FieldScene::addKeyboardListener() {
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](KeyCode code, Event* event) {
        const KeyModifiers modifiers = static_cast<EventKeyboard*>(event)->getModifiers();
        if (code == KeyCode::KEY_ESCAPE) {
            if (closeTopmost()) event->stopPropagation();
            return;
        }
        if (!modifiers.ctrl) return;
        switch (code) {
        case KeyCode::KEY_Z:
            if (modifiers.shift) {
                redo();
            } else {
                undo();
            }
            break;
        case KeyCode::KEY_Y:
            redo();
            break;
        case KeyCode::KEY_PLUS:
        case KeyCode::KEY_EQUAL:
            zoomFieldStep(1);
            break;
        case KeyCode::KEY_SEMICOLON:
            // Where plus is Shift and semicolon (Japanese keyboards).
            if (modifiers.shift) zoomFieldStep(1);
            break;
        case KeyCode::KEY_MINUS:
            zoomFieldStep(-1);
            break;
        case KeyCode::KEY_0:
            if (canEditNow()) fieldView->setZoom(1.0f);
            break;
        default:
            return;
        }
        event->stopPropagation();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void FieldScene::zoomFieldStep(int direction) {
    if (!canEditNow()) return;
    // In tenths, so that steps from a zoom in between land on the same values as from 1.
    const float zoom = fieldView->getZoom();
    const float tenths =
        direction > 0 ? std::floor(zoom / kZoomStep + 1e-3f) + 1 : std::ceil(zoom / kZoomStep - 1e-3f) - 1;
    fieldView->setZoom(std::clamp(tenths * kZoomStep, fieldView->minZoom, fieldView->maxZoom));
}

bool FieldScene::closeTopmost() {
    if (numberEditOverlay) {
        cancelNumberEntry();
        return true;
    }
    if (sendingOverlay) {
        // A transfer on its way is stopped by its own button; its finished console closes.
        if (isTransferFinished()) closeSendingOverlay();
        return true;
    }
    if (loadingOverlay) return true;
    if (targetPopup) {
        closeTargetPopup();
        return true;
    }
    if (portPanel) {
        closePortPanel();
        return true;
    }
    if (simulator && simulator->isShown()) {
        simulator->close();
        return true;
    }
    if (programViewOpen) {
        closeProgramView();
        return true;
    }
    if (settingsBarOpen) {
        hideSettingsBar();
        return true;
    }
    return false;
}
