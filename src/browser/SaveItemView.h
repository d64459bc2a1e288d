#pragma once

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Label;
class Sprite;
class Touch;
} // namespace engine

class SaveData;
class SaveItemViewListener;

// One column of the browser: a 300 by 300 picture, the selection mark behind it and the title
// below. The picture reports taps and long presses, the title taps, to `listener`. A drag that
// starts on the picture still scrolls the list until the press has been held for 0.3 s.
class SaveItemView : public engine::Node {
  public:
    static constexpr float kWidth = 300.0f;
    static constexpr float kHeight = 768.0f;
    // A hold this long keeps the touch from the list; this much longer makes it a long press.
    static constexpr float kHoldDelay = 0.3f;
    static constexpr float kLongPressDelay = 2.0f;
    // Moving this far before the hold makes the press a scroll.
    static constexpr float kMoveLimit = 10.0f;
    static constexpr std::uint8_t kPressedOpacity = 150;
    // The picture of the new-program item and of a program without a thumbnail.
    static constexpr const char* kPlaceholderPicture = "res/r_record_beginning.png";

    ~SaveItemView() override;

    virtual bool initWithData(SaveData* record);
    virtual void setData(SaveData* record);
    virtual void handleTitleTap() {}
    // Shows or hides the selection mark.
    void showSelectedMark(bool shown);
    // A press still down when the item scrolls away never hears its end: forget it.
    void onExit() override;

    SaveData* data = nullptr; // not retained: the browser and the manager keep it
    int cellIndex = 0;
    engine::Node* thumbnailNode = nullptr;
    engine::Sprite* selectedMark = nullptr;
    engine::Label* titleLabel = nullptr;
    SaveItemViewListener* listener = nullptr;
    bool selected = false;

    // Picture press.
    int pressTouchId = -1;
    bool pressing = false;
    bool pressMoved = false;
    bool pressHeld = false;
    bool longPressFired = false;
    engine::Vec2 pressStart;

    // Title press.
    int titleTouchId = -1;
    bool titlePressing = false;
    bool titleMoved = false;
    bool titleHeld = false;
    engine::Vec2 titleStart;

  protected:
    SaveItemView() = default;

    // The sprite that shows `record`'s thumbnail, or the placeholder.
    static engine::Sprite* createPicture(const std::string& path);

  private:
    void installPictureListener();
    void installTitleListener();
    bool pictureContains(const engine::Vec2& location) const;
    bool titleContains(const engine::Vec2& location) const;
    void holdPicture();
    void longPressPicture();
    void resetPicture();
    void resetTitle();

    engine::EventListenerTouchOneByOne* pictureListener = nullptr; // owned by the dispatcher
    engine::EventListenerTouchOneByOne* titleListener = nullptr;
};
