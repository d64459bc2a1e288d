#pragma once

#include "cards/ProgramListing.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "engine/Vector.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Label;
class LayerColor;
class Sprite;
} // namespace engine

class CardField;
class FieldScrollView;

// The program as text beside the field: the lines the board is told for the current target, in
// the console font, one under the other in a panel that scrolls. It reads the field again before
// each drawing, so an edit shows in the frame it is made. The lines of the row under the finger
// (or the mouse pointer) are highlighted, and those of the row a simulated board runs now.
class ProgramView : public engine::Node {
  public:
    static constexpr float kLineHeight = 26;
    static constexpr float kHeaderHeight = 48;
    // The lines of a loop card that has no partner.
    static constexpr engine::Color3B kUnpairedLoopInk{196, 30, 30};

    // `field` must outlive the view (the editor owns both).
    static ProgramView* create(const CardField& field, const engine::Size& size);
    bool initWithField(const CardField& field, const engine::Size& size);

    // Reads the field again; the lines and the highlights follow.
    void refresh();
    using engine::Node::visit;
    void visit(engine::Renderer* renderer, const engine::AffineTransform& parentTransform,
               std::uint32_t parentFlags) override;

    // The row the simulated board runs now; -1 for none.
    void setRunningRow(int row);
    int getRunningRow() const { return runningRow_; }
    // The row under the finger or the pointer as `rowAt` tells it; -1 for none.
    int getPointedRow() const { return pointedRow_; }
    const std::vector<ListingLine>& getLines() const { return lines_; }
    // The lines as the panel shows them: a line too long for the panel goes on in the lines
    // under it, indented a little further, with the same row.
    const std::vector<ListingLine>& getShownLines() const { return shown_; }
    // Every line, one after the other, each ended by a line feed (the lines as the board is told
    // them, never cut).
    std::string getText() const;
    // Puts the text on the clipboard and says so (or that it could not) for a moment.
    bool copyToClipboard();

    // Given a point on the screen, the field row there or -1. Set by the owner.
    std::function<int(const engine::Vec2&)> rowAt;
    // The close button was pressed. Set by the owner.
    std::function<void()> onClose;

    FieldScrollView* textView = nullptr;
    engine::Sprite* copyButton = nullptr;
    engine::Sprite* closeButton = nullptr;
    engine::Label* heading = nullptr;
    engine::Label* emptyHint = nullptr;
    engine::LayerColor* copiedNote = nullptr;
    engine::Label* copiedLabel = nullptr;
    engine::Vector<engine::Label*> lineLabels;
    engine::LayerColor* pointedBar = nullptr;
    engine::LayerColor* runningBar = nullptr;

  private:
    void addButton(engine::Sprite* button, std::function<void()> action);
    void showCopiedNote(const std::string& words);
    void layOutLines();
    // Puts the bar behind the lines of `row`; hides it when the row has none.
    void placeBar(engine::LayerColor* bar, int row);
    // Scrolls the least that shows the lines of `row`.
    void showLinesOf(int row);
    // The first line of `row` and the number of its lines.
    std::pair<int, int> linesOf(int row) const;
    float lineTop(int line) const;
    void pointAt(const engine::Vec2& worldPoint);

    // How many characters of the console font fit on a line of the panel.
    std::size_t columns() const;

    const CardField* field_ = nullptr;
    std::vector<ListingLine> lines_;
    std::vector<ListingLine> shown_;
    engine::Vec2 pointer_;
    bool hasPointer_ = false;
    int pointedRow_ = -1;
    int runningRow_ = -1;
};
