/*
 * Builds the program panel as a node: a framed header with copy and close buttons, over a
 * vertically scrolling text view that holds one label per shown line. Each visit calls refresh,
 * which lists the field again; only when that listing differs from the last does it rewrap the
 * lines to the panel's column count and reuse or add labels. Touch and mouse listeners only record
 * a pointer position, and refresh turns it into a field row through `rowAt`. The pointed and
 * running bars sit behind the lines of one row each, and showLinesOf scrolls just far enough to
 * bring those lines into view.
 */
#include "field/ProgramView.h"

#include "cards/UnpairedLoops.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "locale/LanguageManager.h"
#include "widgets/FieldScrollView.h"
#include "widgets/PressButton.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

using namespace engine;

namespace {

// The header and frame colour; the next two fill the bars behind the pointed row's and the running
// row's lines.
constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr Color4B kPointedLine{205, 240, 251, 255};
constexpr Color4B kRunningLine{255, 222, 120, 255};
constexpr const char* kConsoleFont = "fonts/KestrelMono-1.2.ttf";
constexpr float kFontSize = 18;
constexpr float kBorder = 4;
constexpr float kInset = 8;
constexpr float kTextLeft = 6;
// One wheel notch scrolls three lines, eased over this many seconds.
constexpr float kWheelLines = 3;
constexpr float kWheelDuration = 0.08f;
// The note stays fully shown for this long, then fades out over the next value's seconds.
constexpr float kCopiedNoteTime = 1.2f;
constexpr float kCopiedNoteFade = 0.3f;

// Chooses between the Japanese and the English string through the language manager.
std::string text(const char* japanese, const char* english) {
    return LanguageManager::getInstance()->getText(japanese, english);
}

// Falls back to the system Courier font when the TTF label can't be made, so a missing font file
// still yields a usable label.
Label* consoleLabel(const std::string& text) {
    Label* label = Label::createWithTTF(text, kConsoleFont, kFontSize);
    return label != nullptr ? label : Label::createWithSystemFont(text, "Courier", kFontSize);
}

// Cuts a line longer than `columns` characters into pieces that fit; the pieces after the first
// start two spaces further in than the line itself, so they read as its continuation.
std::vector<ListingLine> wrapped(const std::vector<ListingLine>& lines, std::size_t columns) {
    std::vector<ListingLine> out;
    for (const ListingLine& line : lines) {
        const std::string& t = line.text;
        if (t.size() <= columns) {
            out.push_back(line);
            continue;
        }
        // Continuation pieces are indented by the line's own leading spaces, capped at half the
        // columns, plus two; a line of only spaces counts as zero. The cap keeps room positive:
        // with the minimum of 8 columns the indent is at most 6, leaving 2.
        const std::size_t indent =
            std::min(t.find_first_not_of(' ') == std::string::npos ? 0 : t.find_first_not_of(' '),
                     columns / 2) +
            2;
        std::size_t at = 0;
        bool first = true;
        while (at < t.size()) {
            // Example: 40 columns and a line starting with 4 spaces give an indent of 6, so the
            // first piece takes 40 bytes and each later one 34.
            const std::size_t room = first ? columns : columns - indent;
            std::size_t end = std::min(t.size(), at + room);
            // Rather after a bracket, a separator or a space, where one lies in the second half.
            if (end < t.size()) {
                // `cut` is an exclusive end, so the break character stays at the end of the piece.
                // With at 0 and room 40, bytes 39 down to 20 are checked; a ';' at byte 30 makes
                // the piece end at 31.
                for (std::size_t cut = end; cut > at + room / 2; --cut) {
                    if (std::string_view("()[]{};, ").find(t[cut - 1]) != std::string_view::npos) {
                        end = cut;
                        break;
                    }
                }
            }
            // Never between the bytes of one character.
            while (end < t.size() && end > at + 1 && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80)
                --end;
            // Every piece keeps its line's row, so linesOf and the bars treat the pieces as one
            // row.
            out.push_back({line.row, (first ? "" : std::string(indent, ' ')) + t.substr(at, end - at)});
            at = end;
            first = false;
        }
    }
    return out;
}

} // namespace

// Two-phase creation: a failed init deletes the view and yields null; a good one is autoreleased.
ProgramView* ProgramView::create(const CardField& field, const Size& size) {
    auto* view = new ProgramView();
    if (view->initWithField(field, size)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ProgramView::initWithField(const CardField& field, const Size& size) {
    if (!Node::init()) return false;
    field_ = &field;
    setContentSize(size);
    setCascadeOpacityEnabled(true);
    EventDispatcher* dispatcher = getEventDispatcher();

    // A blue header and frame round white paper, each pixel filled once: the panel is drawn over
    // the field in every frame. The panel takes every touch on it, so the field stays still.
    auto* panel = Node::create();
    panel->setContentSize(size);
    addChild(panel);
    const float body = size.height - kHeaderHeight;
    const struct {
        Color4B colour;
        Rect rect;
    } parts[] = {
        {kThemeBlue, Rect(0, body, size.width, kHeaderHeight)},
        {kThemeBlue, Rect(0, 0, kBorder, body)},
        {kThemeBlue, Rect(size.width - kBorder, 0, kBorder, body)},
        {kThemeBlue, Rect(kBorder, 0, size.width - 2 * kBorder, kBorder)},
        {Color4B(255, 255, 255, 255), Rect(kBorder, kBorder, size.width - 2 * kBorder, body - kBorder)},
    };
    // Each part becomes a colour layer of its own, placed at the part's lower-left corner.
    for (const auto& part : parts) {
        auto* layer = LayerColor::create(part.colour, part.rect.size.width, part.rect.size.height);
        layer->setPosition(part.rect.origin);
        panel->addChild(layer);
    }
    auto* onPanel = EventListenerTouchOneByOne::create();
    onPanel->setSwallowTouches(true);
    // Claims only touches inside the panel's screen rectangle; touches elsewhere go on to the
    // field.
    onPanel->onTouchBegan = [panel](Touch* touch, Event*) {
        return worldRect(panel).containsPoint(touch->getLocation());
    };
    dispatcher->addEventListenerWithSceneGraphPriority(onPanel, panel);

    heading = Label::createWithSystemFont(text("プログラム", "Program"), "Helvetica", 20);
    heading->setAnchorPoint(Vec2(0, 0.5f));
    heading->setPosition(14, size.height - kHeaderHeight / 2);
    addChild(heading);

    closeButton = Sprite::create("res/r_panel_close.png");
    copyButton = Sprite::create("res/r_copy.png");
    if (closeButton) {
        // The close button sits 24 in from the right border; the copy button 50 further left.
        closeButton->setPosition(size.width - kBorder - 24, size.height - kHeaderHeight / 2);
        addButton(closeButton, [this] {
            if (onClose) onClose();
        });
    }
    if (copyButton) {
        copyButton->setPosition(size.width - kBorder - 24 - 50, size.height - kHeaderHeight / 2);
        addButton(copyButton, [this] { copyToClipboard(); });
    }

    // The text area lies inside the frame's border and an inset on every side, below the header.
    const Size viewSize(size.width - 2 * kBorder - 2 * kInset,
                        size.height - kHeaderHeight - kBorder - 2 * kInset);
    textView = FieldScrollView::create(viewSize);
    textView->setPosition(kBorder + kInset, kBorder + kInset);
    textView->setScrollAxis(ScrollAxis::Vertical);
    addChild(textView);
    // Both bars start one line high and are resized by placeBar; as children of the text view they
    // scroll with the text, under the labels, which are added at z-order 1.
    pointedBar = LayerColor::create(kPointedLine, viewSize.width, kLineHeight);
    runningBar = LayerColor::create(kRunningLine, viewSize.width, kLineHeight);
    pointedBar->setVisible(false);
    runningBar->setVisible(false);
    textView->addChild(pointedBar);
    textView->addChild(runningBar);

    emptyHint =
        Label::createWithSystemFont(text("カードを ならべると、ここに プログラムが でます。",
                                         "Lay cards on the rows to see the program here."),
                                    "Helvetica", 16, Size(viewSize.width - 12, 0), TextHAlignment::LEFT);
    emptyHint->setColor(theme::kQuietInk);
    emptyHint->setAnchorPoint(Vec2(0, 1));
    emptyHint->setPosition(kBorder + kInset + 6, size.height - kHeaderHeight - kInset - 6);
    addChild(emptyHint);

    // What a press of the copy button did, said under the button for a moment: the eyes are there.
    copiedLabel = Label::createWithSystemFont("", "Helvetica", 16);
    copiedLabel->setTextColor(theme::opaque(theme::kPaper));
    // Its size is set on each show to fit the words.
    copiedNote = LayerColor::create(theme::opaque(theme::kInk));
    copiedNote->setCascadeOpacityEnabled(true);
    copiedNote->addChild(copiedLabel);
    copiedNote->setVisible(false);
    // z-order 2 keeps the note over the text view.
    addChild(copiedNote, 2);

    // Where the finger (or the pointer) is over the field: the panel's own children, asked
    // first, keep the touches on the panel.
    auto* finger = EventListenerTouchOneByOne::create();
    // Returning true keeps this listener receiving the moves of that touch; swallowing is never
    // turned on for it.
    finger->onTouchBegan = [this](Touch* touch, Event*) {
        pointAt(touch->getLocation());
        return true; // followed, never swallowed
    };
    finger->onTouchMoved = [this](Touch* touch, Event*) { pointAt(touch->getLocation()); };
    dispatcher->addEventListenerWithSceneGraphPriority(finger, this);

    auto* mouse = EventListenerMouse::create();
    mouse->onMouseMove = [this](EventMouse* event) {
        // Only a pointer outside the panel is recorded, so moving over the panel keeps the last
        // row pointed at on the field.
        if (!worldRect(this).containsPoint(event->getLocation())) pointAt(event->getLocation());
    };
    mouse->onMouseScroll = [this](EventMouse* event) {
        // Inside the panel the scroll stops propagating even with Ctrl held, so the field below
        // never gets it. Example: one notch scrolls 3 × 26 = 78 points.
        if (!worldRect(this).containsPoint(event->getLocation())) return;
        event->stopPropagation();
        if (event->getModifiers().ctrl) return;
        textView->scrollBySmoothly(Vec2(0, kWheelLines * kLineHeight * event->getScrollY()), kWheelDuration);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, this);

    // At this point `lines_` is empty, so the content takes the view's height and the empty hint
    // shows.
    layOutLines();
    return true;
}

// The press counts only when it lands inside the button's screen rectangle.
void ProgramView::addButton(Sprite* button, std::function<void()> action) {
    addChild(button);
    PressButton::listen(
        button, [button](const Vec2& location) { return worldRect(button).containsPoint(location); },
        std::move(action));
}

// Only stored; the row is looked up in refresh, so it keeps up with edits made while the pointer
// rests.
void ProgramView::pointAt(const Vec2& worldPoint) {
    pointer_ = worldPoint;
    hasPointer_ = true;
}

void ProgramView::visit(Renderer* renderer, const AffineTransform& parentTransform,
                        std::uint32_t parentFlags) {
    // Refreshing before the children are visited makes an edit appear in the frame it is made; a
    // hidden panel skips the work.
    if (isVisible()) refresh();
    Node::visit(renderer, parentTransform, parentFlags);
}

void ProgramView::refresh() {
    // With no field the listing is empty and the empty hint shows.
    std::vector<ListingLine> lines = field_ ? listProgram(*field_) : std::vector<ListingLine>{};
    const bool changed = lines != lines_;
    if (changed) {
        lines_ = std::move(lines);
        layOutLines();
    }
    const int pointed = hasPointer_ && rowAt ? rowAt(pointer_) : -1;
    // A new layout can move a row's lines, so the bar is replaced even when the row is the same;
    // scrolling happens only when the row itself changed, so an edit never scrolls the panel.
    if (changed || pointed != pointedRow_) {
        const bool moved = pointed != pointedRow_;
        pointedRow_ = pointed;
        placeBar(pointedBar, pointedRow_);
        if (moved) showLinesOf(pointedRow_);
    }
    // Row changes of the running bar go through setRunningRow; here it only follows a new layout.
    if (changed) placeBar(runningBar, runningRow_);
}

// The same row again returns early, so it doesn't scroll back to a row the user scrolled away
// from.
void ProgramView::setRunningRow(int row) {
    if (row == runningRow_) return;
    runningRow_ = row;
    placeBar(runningBar, runningRow_);
    showLinesOf(runningRow_);
}

// Built from the unwrapped lines, so copied text has no continuation pieces.
std::string ProgramView::getText() const {
    std::string all;
    for (const ListingLine& line : lines_)
        all += line.text + "\n";
    return all;
}

bool ProgramView::copyToClipboard() {
    Platform* platform = getPlatform();
    // False when there is no platform or it refuses the text; the note says which.
    const bool copied = platform != nullptr && platform->setClipboardText(getText());
    showCopiedNote(copied ? text("コピーしました", "Copied") : text("コピー できませんでした", "Can't copy"));
    return copied;
}

void ProgramView::showCopiedNote(const std::string& words) {
    copiedLabel->setString(words);
    const Size textSize = copiedLabel->getContentSize();
    // The note is the text plus 24 points across and 10 up, with the label at its centre.
    const Size noteSize(textSize.width + 24, textSize.height + 10);
    copiedNote->setContentSize(noteSize);
    copiedLabel->setPosition(noteSize.width / 2, noteSize.height / 2);
    // Just under the copy button, over the top of the text, and inside the panel.
    const Size size = getContentSize();
    const float centre = copyButton ? copyButton->getPositionX() : size.width / 2;
    // Centred under the copy button, then kept inside the borders; the left bound is applied last,
    // so it wins for a note wider than the panel. Example: width 400 puts the copy button at 322;
    // a 120-wide note gives 262, under the right bound of 276.
    const float x =
        std::max(kBorder, std::min(centre - noteSize.width / 2, size.width - kBorder - noteSize.width));
    copiedNote->setPosition(x, size.height - kHeaderHeight - 4 - noteSize.height);
    // Stopping the earlier sequence makes a second press restart the delay instead of being hidden
    // by the first press's timer.
    copiedNote->stopAllActions();
    copiedNote->setVisible(true);
    copiedNote->setOpacity(255);
    LayerColor* note = copiedNote;
    note->runAction(Sequence::create(DelayTime::create(kCopiedNoteTime), FadeOut::create(kCopiedNoteFade),
                                     CallFunc::create([note] { note->setVisible(false); })));
}

float ProgramView::lineTop(int line) const {
    return textView->getContentSize().height - kInset / 2 - kLineHeight * static_cast<float>(line);
}

void ProgramView::layOutLines() {
    shown_ = wrapped(lines_, columns());
    const Size view = textView->getViewSize();
    // At least the view's height, so a short listing starts at the top. Example: 10 shown lines
    // need 10 × 26 + 8 = 268.
    const float height = std::max(view.height, kLineHeight * static_cast<float>(shown_.size()) + kInset);
    // Keep the same distance from the top while the content grows or shrinks.
    const float fromTop = textView->getContentSize().height + textView->getOffset().y;
    textView->setContentSize(Size(view.width, height));
    textView->setOffset(Vec2(0, fromTop - height), false);

    std::unordered_set<int> unpaired;
    if (field_)
        for (const UnpairedLoopCard& loop : findUnpairedLoops(*field_))
            unpaired.insert(loop.row);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        Label* label = nullptr;
        // Labels are reused by index and never removed; those past the shown lines are hidden
        // below.
        if (i < lineLabels.size()) {
            label = lineLabels.at(i);
        } else {
            label = consoleLabel("");
            label->setColor(theme::kInk);
            label->setAnchorPoint(Vec2(0, 0.5f));
            textView->addChild(label, 1);
            lineLabels.pushBack(label);
        }
        // Resetting only a changed string avoids rebuilding the text of lines that stayed the
        // same.
        if (label->getString() != shown_[i].text) label->setString(shown_[i].text);
        // The lines of rows holding a loop card without a partner take the unpaired ink.
        label->setColor(unpaired.count(shown_[i].row) ? kUnpairedLoopInk : theme::kInk);
        label->setVisible(true);
        label->setPosition(kTextLeft, lineTop(static_cast<int>(i)) - kLineHeight / 2);
    }
    for (std::size_t i = shown_.size(); i < lineLabels.size(); ++i)
        lineLabels.at(i)->setVisible(false);
    emptyHint->setVisible(lines_.empty());
}

std::size_t ProgramView::columns() const {
    // Measured once: the console font is monospaced.
    static const float width = [] {
        const std::string sample(20, '0');
        Label* probe = consoleLabel(sample);
        return probe->getContentSize().width / static_cast<float>(sample.size());
    }();
    const float room = textView->getViewSize().width - 2 * kTextLeft;
    // A failed measurement (zero width) gives 1000 columns, which in effect turns wrapping off.
    // Example: a 380-wide view leaves 368; at 11 points a character that is 33 columns, and never
    // fewer than 8.
    return width > 0 ? std::max<std::size_t>(8, static_cast<std::size_t>(room / width)) : 1000;
}

// Scans every shown line; a row with no lines gives (-1, 0).
std::pair<int, int> ProgramView::linesOf(int row) const {
    int first = -1;
    int count = 0;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].row != row) continue;
        if (first < 0) first = static_cast<int>(i);
        ++count;
    }
    return {first, count};
}

void ProgramView::placeBar(LayerColor* bar, int row) {
    // A negative row means none, and the bar hides.
    const auto [first, count] = row < 0 ? std::pair<int, int>{-1, 0} : linesOf(row);
    bar->setVisible(count > 0);
    if (count == 0) return;
    const float height = kLineHeight * static_cast<float>(count);
    bar->setContentSize(Size(textView->getViewSize().width, height));
    // The bar's bottom lies `height` below the top of the row's first line.
    bar->setPosition(0, lineTop(first) - height);
}

void ProgramView::showLinesOf(int row) {
    const auto [first, count] = row < 0 ? std::pair<int, int>{-1, 0} : linesOf(row);
    if (count == 0) return;
    const float top = lineTop(first);
    const float bottom = top - kLineHeight * static_cast<float>(count);
    // The part of the content in view, from where a scroll under way is headed.
    const float offset = textView->getOffset().y;
    // The content's y at the view's bottom is the negated offset. Example: offset -100 and a
    // 300-high view show 100 to 400; lines topping at 450 scroll the offset to -150, shown eased.
    const float shownBottom = -offset;
    const float shownTop = shownBottom + textView->getViewSize().height;
    if (top > shownTop) {
        textView->setOffset(Vec2(0, offset - (top - shownTop)), true);
    } else if (bottom < shownBottom) {
        textView->setOffset(Vec2(0, offset + (shownBottom - bottom)), true);
    }
}
