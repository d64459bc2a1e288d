#pragma once

#include <functional>
#include <string>

namespace engine {
class LayerColor;
class Node;
} // namespace engine

// Cards of text over the top of the field that take no touch: that a save failed, shown from a
// failed save until one succeeds; why an insert was refused, shown for a few seconds; and a short
// word of the editor's own (a refused card or run, a file that was cut), shown for a while.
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
    // A short word for `seconds`, in place of the one shown before.
    void showBrief(const std::string& text, float seconds = 4);
    void hideBrief();
    // Stacks the shown notices under the title, the save notice first.
    void placeNotices();

    engine::LayerColor* saveNotice = nullptr;
    // Says why an add button did nothing; fades by itself.
    engine::LayerColor* insertNotice = nullptr;
    // The short word shown now, null for none; fades by itself.
    engine::LayerColor* briefNotice = nullptr;
    std::string briefText;

  private:
    // A hidden card of `text`.
    engine::LayerColor* buildNotice(const std::string& text);
    // Shows a notice for `seconds`, fading at the end; `gone` runs once it is hidden.
    void showFor(engine::LayerColor* notice, float seconds, std::function<void()> gone);

    engine::Node& host_;
    float left_;
    float right_;
    float top_;
};
