/*
 * Defines the ref-counted events that listeners receive: an Event base with a type tag, a stop
 * flag and the current target, and touch, mouse, keyboard and custom subclasses carrying their own
 * data. A keyboard event is built in one of two ways. The key form holds a code, pressed or
 * released, and modifiers. The text form holds committed text or an uncommitted composition with a
 * cursor. stopPropagation sets a flag that stays set for the rest of the event's life.
 */
#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <string>
#include <vector>

namespace engine {

class Node;
class Touch;

// The modifier keys held down with a key press or a wheel turn.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    // The defaulted comparison is true only when all three modifier flags match.
    bool operator==(const KeyModifiers&) const = default;
};

class Event : public Ref {
  public:
    enum class Type { TOUCH, KEYBOARD, MOUSE, CUSTOM };

    Type getType() const { return type_; }
    // Listeners after the current one are not asked.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

  protected:
    // Protected, so only the subclasses below can be built and each fixes its own Type.
    explicit Event(Type type) : type_(type) {}

  private:
    Type type_;
    // Starts clear and has no setter to clear it again.
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

class EventTouch : public Event {
  public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    // A new touch event reads BEGAN with no touches until it is filled in.
    EventTouch() : Event(Type::TOUCH) {}
    EventCode getEventCode() const { return code_; }
    void setEventCode(EventCode code) { code_ = code; }
    const std::vector<Touch*>& getTouches() const { return touches_; }
    void setTouches(const std::vector<Touch*>& touches) { touches_ = touches; }

  private:
    EventCode code_ = EventCode::BEGAN;
    std::vector<Touch*> touches_;
};

class EventMouse : public Event {
  public:
    enum class MouseEventType { MOUSE_NONE, MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL };
    enum class MouseButton { BUTTON_UNSET = -1, BUTTON_LEFT = 0, BUTTON_RIGHT = 1, BUTTON_MIDDLE = 2 };

    // The mouse event type is fixed at construction. Button, position, scroll and modifiers start
    // unset or zero.
    explicit EventMouse(MouseEventType type) : Event(Type::MOUSE), mouseEventType_(type) {}
    MouseEventType getMouseEventType() const { return mouseEventType_; }
    // Design coordinates of the pointer.
    void setCursorPosition(float x, float y) { cursor_ = Vec2(x, y); }
    float getCursorX() const { return cursor_.x; }
    float getCursorY() const { return cursor_.y; }
    Vec2 getLocation() const { return cursor_; }
    void setMouseButton(MouseButton button) { button_ = button; }
    MouseButton getMouseButton() const { return button_; }
    // Wheel steps; y is positive when the wheel turns towards the user (the classic engine's sign).
    void setScrollData(float x, float y) {
        scrollX_ = x;
        scrollY_ = y;
    }
    float getScrollX() const { return scrollX_; }
    float getScrollY() const { return scrollY_; }
    void setModifiers(KeyModifiers modifiers) { modifiers_ = modifiers; }
    KeyModifiers getModifiers() const { return modifiers_; }

  private:
    MouseEventType mouseEventType_;
    // BUTTON_UNSET stays for events such as moves and scrolls that set no button.
    MouseButton button_ = MouseButton::BUTTON_UNSET;
    Vec2 cursor_;
    float scrollX_ = 0.0f;
    float scrollY_ = 0.0f;
    KeyModifiers modifiers_;
};

class EventKeyboard : public Event {
  public:
    enum class KeyCode {
        KEY_NONE,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_ENTER,
        KEY_KP_ENTER,
        KEY_ESCAPE,
        KEY_SPACE,
        KEY_DELETE,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_HOME,
        KEY_END,
        KEY_SHIFT,
        KEY_CTRL,
        KEY_ALT,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_MINUS,
        KEY_PERIOD,
        KEY_PLUS,
        KEY_EQUAL,
        KEY_SEMICOLON,
        KEY_F11,
        KEY_OTHER,
    };
    enum class Kind { KEY_PRESSED, KEY_RELEASED, TEXT_INPUT, TEXT_EDITING };

    // The key form. `pressed` picks KEY_PRESSED or KEY_RELEASED, and the text stays empty.
    EventKeyboard(KeyCode code, bool pressed, KeyModifiers modifiers = {})
        : Event(Type::KEYBOARD), kind_(pressed ? Kind::KEY_PRESSED : Kind::KEY_RELEASED), keyCode_(code),
          modifiers_(modifiers) {}
    // Committed text (TEXT_INPUT) or the input method's uncommitted composition (TEXT_EDITING).
    EventKeyboard(Kind kind, std::string text, int cursor = 0)
        : Event(Type::KEYBOARD), kind_(kind), text_(std::move(text)), cursor_(cursor) {}

    // With the text form, getKeyCode gives KEY_NONE and getModifiers all false.
    Kind getKind() const { return kind_; }
    KeyCode getKeyCode() const { return keyCode_; }
    // False for released keys and for both text kinds.
    bool isPressed() const { return kind_ == Kind::KEY_PRESSED; }
    KeyModifiers getModifiers() const { return modifiers_; }
    const std::string& getText() const { return text_; }
    int getCursor() const { return cursor_; }

  private:
    Kind kind_;
    // Left as KEY_NONE by the text constructor.
    KeyCode keyCode_ = KeyCode::KEY_NONE;
    KeyModifiers modifiers_;
    std::string text_;
    // Set only by the text constructor and 0 otherwise.
    int cursor_ = 0;
};

class EventCustom : public Event {
  public:
    // The name is what listeners use to tell custom events apart.
    explicit EventCustom(std::string eventName) : Event(Type::CUSTOM), eventName_(std::move(eventName)) {}
    const std::string& getEventName() const { return eventName_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

  private:
    std::string eventName_;
    // Not owned; the event only carries the pointer.
    void* userData_ = nullptr;
};

} // namespace engine
