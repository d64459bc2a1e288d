/*
 * A single-line text entry node that draws a scaled background sprite with a clipped label, a
 * selection fill and a caret over it, and feeds platform text, composition and key events into the
 * text at a byte cursor. Touch and keyboard listeners set up in initWithSizeAndBackgroundSprite
 * call openKeyboard, placeCaretAt, onText, onComposition and onKey. Every change ends in refresh,
 * which lays out the label, scroll, caret and selection, and textChanged also reports the text to
 * the delegate. The file-level `typing` pointer holds the one box currently editing. finishEditing
 * and cancelEditing clear it and turn the platform text input off.
 */
#include "engine/EditBox.h"

#include "engine/ClippingRectangleNode.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/Utf8.h"

#include <algorithm>
#include <vector>

namespace engine::ui {
namespace {

// Between the box's edges and its text: the text never runs over a picture's rim.
constexpr float kPadding = 10.0f;
// Also kept clear at the right edge: refresh subtracts it from the room for text and from the
// right-aligned position, so a caret at the very end still shows.
constexpr float kCaretWidth = 2.0f;
// The default selection fill; setSelectionColor replaces it.
const Color4B kSelectionColour(178, 215, 255, 255);

// The box typing now, if any.
EditBox* typing = nullptr;

// Counts the bytes that are not continuation bytes, one per character start. For example "aé" is 3
// bytes and gives 2.
std::size_t utf8Length(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isUtf8Continuation(c); }));
}

// The start of the character before byte `at`.
std::size_t previousCharacter(const std::string& text, std::size_t at) {
    // Steps back over continuation bytes to a character start. A cursor at 0 stays at 0.
    if (at == 0) return 0;
    --at;
    while (at > 0 && isUtf8Continuation(text[at]))
        --at;
    return at;
}

// The byte after the character at `at`.
std::size_t nextCharacter(const std::string& text, std::size_t at) {
    // A cursor at or past the end gives the text's size, so moving right at the end is a no-op.
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && isUtf8Continuation(text[at]))
        ++at;
    return at;
}

// Filters single bytes. ANY, EMAIL_ADDRESS, URL and SINGLE_LINE reach the default and keep every
// byte, multibyte characters included, and drop only CR and LF.
bool allowed(EditBox::InputMode mode, char c) {
    if (c == '\n' || c == '\r') return false; // Return ends the entry; it is never text
    const bool digit = c >= '0' && c <= '9';
    switch (mode) {
    case EditBox::InputMode::NUMERIC:
        return digit;
    case EditBox::InputMode::DECIMAL:
        return digit || c == '.';
    case EditBox::InputMode::PHONE_NUMBER:
        return digit || std::string_view("+-()#* ").find(c) != std::string_view::npos;
    default:
        return true;
    }
}

// Only these modes run typed text through halfWidth before filtering.
bool takesDigits(EditBox::InputMode mode) {
    return mode == EditBox::InputMode::NUMERIC || mode == EditBox::InputMode::DECIMAL ||
           mode == EditBox::InputMode::PHONE_NUMBER;
}

// Full-width forms (U+FF01 to U+FF5E, "１２．５" from a Japanese input method) as their ASCII
// characters; everything else as it is.
std::string halfWidth(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // Decodes a three-byte sequence that starts with 0xEF. For '１' (EF BC 91) the bits give
        // 0xFF11, which maps to 0x11 + 0x21 = '1'. A lead byte too near the end is copied as is.
        if (b0 == 0xEF && i + 2 < text.size()) {
            const unsigned code = ((b0 & 0x0Fu) << 12) |
                                  ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                out += static_cast<char>(code - 0xFF01 + 0x21);
                // Skips the two bytes just consumed; the loop's ++i passes the lead byte.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Does nothing when the director has no view.
void setTextInput(bool on) {
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(on);
}

} // namespace

// texType is ignored. A failed init deletes the box and returns null instead of an autoreleased
// box.
EditBox* EditBox::create(const Size& size, const std::string& normalImage, Widget::TextureResType texType) {
    (void)texType; // images are always files here
    auto* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, normalImage)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox::EditBox() = default;

// A box destroyed while typing frees the shared slot and turns text input off, so `typing` never
// points at a dead box.
EditBox::~EditBox() {
    if (typing == this) {
        typing = nullptr;
        setTextInput(false);
    }
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    background_ = Sprite::create(normalImage);
    // With no sprite back, the box simply has no background; setContentSize checks for this.
    if (background_ != nullptr) addChild(background_, -1);
    // The clip region starts empty and setContentSize sets it below.
    textArea_ = ClippingRectangleNode::create(Rect::ZERO);
    addChild(textArea_, 1);
    selection_ = LayerColor::create(kSelectionColour);
    selection_->setVisible(false);
    textArea_->addChild(selection_, 0);
    // The caret must exist before rebuildLabel, which resizes it to the font.
    caret_ = LayerColor::create(fontColor_, kCaretWidth, static_cast<float>(fontSize_));
    caret_->setVisible(false);
    textArea_->addChild(caret_, 2);
    rebuildLabel();
    // Called after the label exists, so the override lays out the background, clip region and text
    // in one go.
    setContentSize(size);

    auto* touches = EventListenerTouchOneByOne::create();
    // The box claims only touches that begin inside it (onTouchBegan returns true), so only those
    // reach onTouchEnded; claimed touches are swallowed.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        // Touch locations are world points; containsWorldPoint converts them to the box's space.
        if (containsWorldPoint(touch->getLocation())) return true;
        // A tap elsewhere ends the typing; the tap itself goes on to whoever wants it.
        if (editing_) finishEditing(true, false);
        return false;
    };
    touches->onTouchEnded = [this](Touch* touch, Event*) {
        if (!containsWorldPoint(touch->getLocation())) return;
        // The first tap starts typing; a tap while typing puts the caret there.
        if (editing_) {
            placeCaretAt(convertToNodeSpace(touch->getLocation()));
        } else {
            touchDownAction(this, Widget::TouchEventType::ENDED);
        }
    };
    auto* keys = EventListenerKeyboard::create();
    // Committed text and composition are taken only while typing, and stopping propagation keeps
    // other keyboard listeners from seeing them.
    keys->onTextInput = [this](const std::string& text, Event* event) {
        if (!editing_) return;
        onText(text);
        event->stopPropagation();
    };
    keys->onTextEditing = [this](const std::string& text, int, Event* event) {
        if (!editing_) return;
        onComposition(text);
        event->stopPropagation();
    };
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        // Kept alive: Return or Escape may have the owner remove the box.
        const RefPtr<EditBox> keep(this);
        const auto* key = dynamic_cast<EventKeyboard*>(event);
        // A key event that is not an EventKeyboard is treated as having no modifiers. Unused keys
        // (onKey returns false) go on to other listeners.
        if (editing_ && onKey(code, key != nullptr ? key->getModifiers() : KeyModifiers{}))
            event->stopPropagation();
    };
    EventDispatcher* dispatcher = getEventDispatcher();
    // Scene-graph priority ties both listeners to this node's place in the tree.
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (background_ != nullptr) {
        const Size image = background_->getContentSize();
        background_->setPosition(size.width / 2, size.height / 2);
        // Scales the image to fill the box on each axis. A 100×20 image in a 200×40 box gets scale
        // 2×2; an image with a zero dimension keeps scale 1 on that axis.
        background_->setScale(image.width > 0 ? size.width / image.width : 1.0f,
                              image.height > 0 ? size.height / image.height : 1.0f);
    }
    // Text is clipped to the box less the padding on both sides, never to a negative width.
    textArea_->setClippingRegion(Rect(kPadding, 0, std::max(0.0f, size.width - 2 * kPadding), size.height));
    // Skipped until rebuildLabel has made the label.
    if (label_ != nullptr) refresh();
}

void EditBox::setText(const std::string& text) {
    text_ = text;
    // Does not call the delegate; only edits made while typing go through textChanged.
    cursor_ = text_.size();
    allSelected_ = false;
    refresh();
}

void EditBox::setSelectionColor(const Color4B& color) {
    selection_->setColor(Color3B(color.r, color.g, color.b));
    selection_->setOpacity(color.a);
}

void EditBox::setFont(const std::string& fontName, int fontSize) {
    fontName_ = fontName;
    // Sizes of zero or less become 1.
    fontSize_ = fontSize > 0 ? fontSize : 1;
    rebuildLabel();
}

void EditBox::setFontColor(const Color3B& color) {
    setFontColor(Color4B(color, 255));
}

void EditBox::setFontColor(const Color4B& color) {
    fontColor_ = color;
    // The caret takes the text colour, alpha included.
    label_->setTextColor(color);
    caret_->setColor(Color3B(color.r, color.g, color.b));
    caret_->setOpacity(color.a);
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    alignment_ = alignment;
    refresh();
}

void EditBox::rebuildLabel() {
    if (label_ != nullptr) textArea_->removeChild(label_);
    label_ = nullptr;
    // Needs at least one character before ".ttf", so ".ttf" alone counts as a system font name.
    const bool file = fontName_.size() > 4 && fontName_.compare(fontName_.size() - 4, 4, ".ttf") == 0;
    const float size = static_cast<float>(fontSize_);
    if (file) label_ = Label::createWithTTF("", fontName_, size);
    // If the TTF label cannot be made, a system-font label with an empty name takes its place.
    if (label_ == nullptr) label_ = Label::createWithSystemFont("", file ? "" : fontName_, size);
    label_->setTextColor(fontColor_);
    // A second label in the same font, never added to the tree and kept alive only by measure_, so
    // measuring prefixes does not disturb what is drawn.
    Label* measure = file ? Label::createWithTTF("", fontName_, size) : nullptr;
    if (measure == nullptr) measure = Label::createWithSystemFont("", file ? "" : fontName_, size);
    measure_ = measure;
    label_->setAnchorPoint(Vec2(0.0f, 0.5f));
    textArea_->addChild(label_, 1);
    // The caret's height is 1.2 times the font size; the selection fill takes the same height in
    // refresh.
    caret_->setContentSize(Size(kCaretWidth, size * 1.2f));
    refresh();
}

float EditBox::measureShown(const std::string& shown, std::size_t length) {
    if (length == 0 || shown.empty()) return 0.0f;
    // The whole string is already in label_, so its width is reused without measuring again.
    if (length >= shown.size()) return label_->getContentSize().width;
    measure_->setString(shown.substr(0, length));
    return measure_->getContentSize().width;
}

void EditBox::refresh() {
    const Size box = getContentSize();
    // Keeps the cursor in range after the text changes from outside.
    cursor_ = std::min(cursor_, text_.size());
    // The composition is shown at the caret, between the text before and after it.
    const std::string shown = text_.substr(0, cursor_) + composition_ + text_.substr(cursor_);
    label_->setString(shown);
    const float y = box.height / 2;
    const float textWidth = shown.empty() ? 0.0f : label_->getContentSize().width;
    // The caret sits after the character before it (and the composition) while typing.
    const float caretX =
        editing_ ? std::min(measureShown(shown, cursor_ + composition_.size()), textWidth) : textWidth;
    // The width available to text inside the padding, with space kept for the caret.
    const float room = std::max(0.0f, box.width - 2 * kPadding - kCaretWidth);
    if (textWidth <= room) {
        scroll_ = 0.0f;
        switch (alignment_) {
        case TextHAlignment::LEFT:
            textLeft_ = kPadding;
            break;
        case TextHAlignment::CENTER:
            // Centred on the whole box; the padding is not used.
            textLeft_ = (box.width - textWidth) / 2;
            break;
        case TextHAlignment::RIGHT:
            textLeft_ = box.width - kPadding - kCaretWidth - textWidth;
            break;
        }
    } else {
        // Too wide: scrolled just enough to keep the caret in the box, never past the text's end.
        if (!editing_) scroll_ = 0.0f;
        // Example: room 178 (box 200), text 300 wide, caret at 250, scroll 0. The first clamp
        // gives 72 and the second keeps it within 0..122. The text's left edge goes to 10 − 72 =
        // −62, so the caret sits at 188, the room's right edge.
        scroll_ = std::clamp(scroll_, caretX - room, caretX);
        scroll_ = std::clamp(scroll_, 0.0f, textWidth - room);
        textLeft_ = kPadding - scroll_;
    }
    label_->setPosition(textLeft_, y);
    const Size caret = caret_->getContentSize();
    caret_->setPosition(textLeft_ + caretX, y - caret.height / 2);
    // While everything is selected, the fill shows in place of the caret. An empty text shows no
    // fill.
    caret_->setVisible(editing_ && !allSelected_);
    selection_->setContentSize(Size(textWidth, caret.height));
    selection_->setPosition(textLeft_, y - caret.height / 2);
    selection_->setVisible(editing_ && allSelected_ && textWidth > 0);
}

void EditBox::placeCaretAt(const Vec2& local) {
    if (!composition_.empty()) return; // the input method's until it commits
    allSelected_ = false;
    // Every character boundary in bytes, from 0 through the text's size. For "ab" that is {0, 1,
    // 2}.
    std::vector<std::size_t> boundaries{0};
    for (std::size_t at = 0; at < text_.size();)
        boundaries.push_back(at = nextCharacter(text_, at));
    // The last boundary left of the tap, then whichever of it and the next is nearer.
    const float x = local.x - textLeft_;
    std::size_t lo = 0;
    std::size_t hi = boundaries.size() - 1;
    while (lo < hi) {
        // Rounds up so that `lo = mid` always moves forward and the search ends.
        const std::size_t mid = (lo + hi + 1) / 2;
        // Finds the last boundary whose prefix width is at most the tap's x, counted from the
        // text's left edge. A tap left of the text gives 0.
        if (measureShown(text_, boundaries[mid]) <= x) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // Moves to the next boundary when the tap is nearer to it. For "ab" with widths 10 and 20 and
    // a tap at 16, it gives 4 < 6, so the cursor goes to 2.
    if (lo + 1 < boundaries.size() &&
        measureShown(text_, boundaries[lo + 1]) - x < x - measureShown(text_, boundaries[lo]))
        ++lo;
    cursor_ = boundaries[lo];
    refresh();
}

bool EditBox::containsWorldPoint(const Vec2& point) const {
    const Vec2 local = convertToNodeSpace(point);
    const Size size = getContentSize();
    // The edges count as inside. Only the box's content rectangle is tested, not the background's
    // drawn size.
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

void EditBox::touchDownAction(Ref* sender, Widget::TouchEventType type) {
    (void)sender;
    // Other touch phases do nothing.
    if (type == Widget::TouchEventType::ENDED) openKeyboard();
}

void EditBox::openKeyboard() {
    if (editing_) return;
    // Starting here ends and reports any other box's typing first, since only one box types at a
    // time.
    if (typing != nullptr && typing != this) typing->finishEditing(true, false);
    editing_ = true;
    typing = this;
    textAtStart_ = text_;
    cursor_ = text_.size();
    // Typing begins with any existing text selected, so the first key replaces it.
    allSelected_ = !text_.empty();
    setTextInput(true);
    refresh();
    // The delegate hears of the start only after the box is laid out as editing.
    if (delegate_ != nullptr) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    finishEditing(true, false);
}

void EditBox::finishEditing(bool report, bool returned) {
    // Repeated calls do nothing, so a tap outside after Return reports nothing twice.
    if (!editing_) return;
    editing_ = false;
    allSelected_ = false;
    composition_.clear();
    if (typing == this) {
        typing = nullptr;
        setTextInput(false);
    }
    refresh();
    // onExit passes report = false, so a box leaving the screen tells no one.
    if (!report || delegate_ == nullptr) return;
    const RefPtr<EditBox> keep(this); // the delegate may remove the box
    delegate_->editBoxEditingDidEnd(this);
    // Checked again because editBoxEditingDidEnd may have changed the delegate.
    if (returned && delegate_ != nullptr) delegate_->editBoxReturn(this);
}

void EditBox::cancelEditing() {
    if (!editing_) return;
    editing_ = false;
    allSelected_ = false;
    composition_.clear();
    // Restores the text saved by openKeyboard, with the caret at its end.
    text_ = textAtStart_;
    cursor_ = text_.size();
    if (typing == this) {
        typing = nullptr;
        setTextInput(false);
    }
    refresh();
    if (delegate_ == nullptr) return;
    const RefPtr<EditBox> keep(this); // the delegate may remove the box
    delegate_->editBoxEditingDidCancel(this);
}

void EditBox::textChanged() {
    refresh();
    if (delegate_ != nullptr) delegate_->editBoxTextChanged(this, text_);
}

bool EditBox::clearSelection() {
    // Returns false and leaves the text alone when nothing is selected. A selection over an empty
    // text only loses its flag.
    if (!allSelected_) return false;
    allSelected_ = false;
    if (text_.empty()) return false;
    text_.clear();
    cursor_ = 0;
    return true;
}

// A composition begun over the selection replaces it, as typing does.
void EditBox::onComposition(const std::string& text) {
    // An empty composition, as when the input method cancels, never clears the selection.
    const bool cleared = !text.empty() && clearSelection();
    composition_ = text;
    if (cleared) {
        textChanged();
    } else {
        refresh();
    }
}

void EditBox::onText(const std::string& text) {
    std::string accepted;
    // A decimal number has one point at most.
    bool point = text_.find('.') != std::string::npos;
    // Full-width digits and signs become ASCII before the mode's filter sees them.
    for (char c : takesDigits(inputMode_) ? halfWidth(text) : text) {
        if (!allowed(inputMode_, c)) continue;
        if (inputMode_ == InputMode::DECIMAL && c == '.') {
            if (point) continue;
            point = true;
        }
        accepted += c;
    }
    composition_.clear();
    // Nothing typed that the box takes: the selection stays.
    if (!accepted.empty()) clearSelection();
    if (maxLength_ >= 0) {
        // Room is the limit minus the current length, floored at 0. With a limit of 5: a
        // 3-character text leaves 2, and a 7-character text from setText leaves 0.
        std::size_t room = static_cast<std::size_t>(maxLength_) -
                           std::min(static_cast<std::size_t>(maxLength_), utf8Length(text_));
        accepted = std::string(utf8Prefix(accepted, room));
    }
    cursor_ = std::min(cursor_, text_.size());
    text_.insert(cursor_, accepted);
    cursor_ += accepted.size();
    // Nothing accepted still needs a refresh, because the composition was just cleared.
    if (accepted.empty()) {
        refresh();
        return;
    }
    textChanged();
}

bool EditBox::onKey(EventKeyboard::KeyCode code, KeyModifiers modifiers) {
    using KeyCode = EventKeyboard::KeyCode;
    // While an input method composes, its keys are its own.
    if (!composition_.empty()) return true;
    if (code == KeyCode::KEY_A && modifiers.ctrl) {
        // Ctrl+A on an empty text selects nothing.
        allSelected_ = !text_.empty();
        refresh();
        return true;
    }
    // Over the selection: the deleting keys take it all, the moving keys leave it at its start
    // or end.
    if (allSelected_) {
        switch (code) {
        case KeyCode::KEY_BACKSPACE:
        case KeyCode::KEY_DELETE:
            // Backspace and Delete empty the whole selected text, then report the change.
            clearSelection();
            textChanged();
            return true;
        case KeyCode::KEY_LEFT_ARROW:
        case KeyCode::KEY_HOME:
            allSelected_ = false;
            cursor_ = 0;
            refresh();
            return true;
        case KeyCode::KEY_RIGHT_ARROW:
        case KeyCode::KEY_END:
            allSelected_ = false;
            cursor_ = text_.size();
            refresh();
            return true;
        default:
            break;
        }
    }
    switch (code) {
    case KeyCode::KEY_BACKSPACE:
        // Removes the whole character before the caret, all of its bytes. A caret at 0 does
        // nothing, but the key still counts as used.
        if (cursor_ > 0) {
            const std::size_t from = previousCharacter(text_, cursor_);
            text_.erase(from, cursor_ - from);
            cursor_ = from;
            textChanged();
        }
        return true;
    case KeyCode::KEY_DELETE:
        if (cursor_ < text_.size()) {
            text_.erase(cursor_, nextCharacter(text_, cursor_) - cursor_);
            textChanged();
        }
        return true;
    case KeyCode::KEY_LEFT_ARROW:
        cursor_ = previousCharacter(text_, cursor_);
        refresh();
        return true;
    case KeyCode::KEY_RIGHT_ARROW:
        cursor_ = nextCharacter(text_, cursor_);
        refresh();
        return true;
    case KeyCode::KEY_HOME:
        cursor_ = 0;
        refresh();
        return true;
    case KeyCode::KEY_END:
        cursor_ = text_.size();
        refresh();
        return true;
    case KeyCode::KEY_ENTER:
    case KeyCode::KEY_KP_ENTER:
        finishEditing(true, true);
        return true;
    case KeyCode::KEY_ESCAPE:
        cancelEditing();
        return true;
    // Other keys return false and go on to other listeners.
    default:
        return false;
    }
}

void EditBox::onExit() {
    // Taken off the screen while typing: stop quietly, the owner is tearing down.
    finishEditing(false, false);
    Node::onExit();
}

} // namespace engine::ui
