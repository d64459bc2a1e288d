#pragma once

#include <string>

namespace engine {
class LayerColor;
class Node;
} // namespace engine

// Cards of text over the top of the field that take no touch: that a save failed, shown from a
// failed save until one succeeds, and why an insert was refused, shown for a few seconds.
class Notices {
  public:
    // Centred between the palette's right edge and `right`, under the title; `lastRow` is the
    // last row's number as its plate shows it.
    Notices(engine::Node& host, float left, float right, float top, const std::string& lastRow);
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;

    // Shown while saves fail.
    void showSaveFailed(bool failed);
    void showInsertNotice();
    void hideInsertNotice();
    // Stacks the shown notices under the title, the save notice first.
    void placeNotices();

    engine::LayerColor* saveNotice = nullptr;
    // Says why an add button did nothing; fades by itself.
    engine::LayerColor* insertNotice = nullptr;

  private:
    // A hidden card of `text`.
    engine::LayerColor* buildNotice(const std::string& text);

    engine::Node& host_;
    float left_;
    float right_;
    float top_;
};
