#include "engine/EditBox.h"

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

namespace engine::ui {
namespace {

constexpr float kPadding = 4.0f;
constexpr float kCaretWidth = 2.0f;

// The box typing now, if any.
EditBox* typing = nullptr;

std::size_t utf8Length(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isUtf8Continuation(c); }));
}

// The start of the character before byte `at`.
std::size_t previousCharacter(const std::string& text, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && isUtf8Continuation(text[at]))
        --at;
    return at;
}

// The byte after the character at `at`.
std::size_t nextCharacter(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && isUtf8Continuation(text[at]))
        ++at;
    return at;
}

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
        if (b0 == 0xEF && i + 2 < text.size()) {
            const unsigned code = ((b0 & 0x0Fu) << 12) |
                                  ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                out += static_cast<char>(code - 0xFF01 + 0x21);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void setTextInput(bool on) {
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(on);
}

} // namespace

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
    if (background_ != nullptr) addChild(background_, -1);
    caret_ = LayerColor::create(fontColor_, kCaretWidth, static_cast<float>(fontSize_));
    caret_->setVisible(false);
    addChild(caret_, 2);
    rebuildLabel();
    setContentSize(size);

    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        if (containsWorldPoint(touch->getLocation())) return true;
        // A tap elsewhere ends the typing; the tap itself goes on to whoever wants it.
        if (editing_) finishEditing(true, false);
        return false;
    };
    touches->onTouchEnded = [this](Touch* touch, Event*) {
        if (containsWorldPoint(touch->getLocation())) touchDownAction(this, Widget::TouchEventType::ENDED);
    };
    auto* keys = EventListenerKeyboard::create();
    keys->onTextInput = [this](const std::string& text, Event* event) {
        if (!editing_) return;
        onText(text);
        event->stopPropagation();
    };
    keys->onTextEditing = [this](const std::string& text, int, Event* event) {
        if (!editing_) return;
        composition_ = text;
        refresh();
        event->stopPropagation();
    };
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        // Kept alive: Return or Escape may have the owner remove the box.
        const RefPtr<EditBox> keep(this);
        if (editing_ && onKey(code)) event->stopPropagation();
    };
    EventDispatcher* dispatcher = getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (background_ != nullptr) {
        const Size image = background_->getContentSize();
        background_->setPosition(size.width / 2, size.height / 2);
        background_->setScale(image.width > 0 ? size.width / image.width : 1.0f,
                              image.height > 0 ? size.height / image.height : 1.0f);
    }
    if (label_ != nullptr) refresh();
}

void EditBox::setText(const std::string& text) {
    text_ = text;
    cursor_ = text_.size();
    refresh();
}

void EditBox::setFont(const std::string& fontName, int fontSize) {
    fontName_ = fontName;
    fontSize_ = fontSize > 0 ? fontSize : 1;
    rebuildLabel();
}

void EditBox::setFontColor(const Color3B& color) {
    setFontColor(Color4B(color, 255));
}

void EditBox::setFontColor(const Color4B& color) {
    fontColor_ = color;
    label_->setTextColor(color);
    caret_->setColor(Color3B(color.r, color.g, color.b));
    caret_->setOpacity(color.a);
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    alignment_ = alignment;
    refresh();
}

void EditBox::rebuildLabel() {
    if (label_ != nullptr) removeChild(label_);
    label_ = nullptr;
    const bool file = fontName_.size() > 4 && fontName_.compare(fontName_.size() - 4, 4, ".ttf") == 0;
    const float size = static_cast<float>(fontSize_);
    if (file) label_ = Label::createWithTTF("", fontName_, size);
    if (label_ == nullptr) label_ = Label::createWithSystemFont("", file ? "" : fontName_, size);
    label_->setTextColor(fontColor_);
    Label* measure = file ? Label::createWithTTF("", fontName_, size) : nullptr;
    if (measure == nullptr) measure = Label::createWithSystemFont("", file ? "" : fontName_, size);
    measure_ = measure;
    addChild(label_, 1);
    caret_->setContentSize(Size(kCaretWidth, size * 1.2f));
    refresh();
}

void EditBox::refresh() {
    const Size box = getContentSize();
    cursor_ = std::min(cursor_, text_.size());
    const std::string beforeCaret = text_.substr(0, cursor_) + composition_;
    label_->setString(beforeCaret + text_.substr(cursor_));
    const float y = box.height / 2;
    switch (alignment_) {
    case TextHAlignment::LEFT:
        label_->setAnchorPoint(Vec2(0.0f, 0.5f));
        label_->setPosition(kPadding, y);
        break;
    case TextHAlignment::CENTER:
        label_->setAnchorPoint(Vec2(0.5f, 0.5f));
        label_->setPosition(box.width / 2, y);
        break;
    case TextHAlignment::RIGHT:
        label_->setAnchorPoint(Vec2(1.0f, 0.5f));
        label_->setPosition(box.width - kPadding - kCaretWidth, y);
        break;
    }
    // The caret sits after the character before it (and the composition) while typing.
    const float textWidth = label_->getString().empty() ? 0.0f : label_->getContentSize().width;
    const float left = label_->getPositionX() - textWidth * label_->getAnchorPoint().x;
    float caretX = textWidth;
    if (editing_ && beforeCaret.size() < label_->getString().size()) {
        measure_->setString(beforeCaret);
        caretX = beforeCaret.empty() ? 0.0f : std::min(measure_->getContentSize().width, textWidth);
    }
    const Size caret = caret_->getContentSize();
    caret_->setPosition(left + caretX, y - caret.height / 2);
    caret_->setVisible(editing_);
}

bool EditBox::containsWorldPoint(const Vec2& point) const {
    const Vec2 local = convertToNodeSpace(point);
    const Size size = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

void EditBox::touchDownAction(Ref* sender, Widget::TouchEventType type) {
    (void)sender;
    if (type == Widget::TouchEventType::ENDED) openKeyboard();
}

void EditBox::openKeyboard() {
    if (editing_) return;
    if (typing != nullptr && typing != this) typing->finishEditing(true, false);
    editing_ = true;
    typing = this;
    textAtStart_ = text_;
    cursor_ = text_.size();
    setTextInput(true);
    refresh();
    if (delegate_ != nullptr) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    finishEditing(true, false);
}

void EditBox::finishEditing(bool report, bool returned) {
    if (!editing_) return;
    editing_ = false;
    composition_.clear();
    if (typing == this) {
        typing = nullptr;
        setTextInput(false);
    }
    refresh();
    if (!report || delegate_ == nullptr) return;
    const RefPtr<EditBox> keep(this); // the delegate may remove the box
    delegate_->editBoxEditingDidEnd(this);
    if (returned && delegate_ != nullptr) delegate_->editBoxReturn(this);
}

void EditBox::cancelEditing() {
    if (!editing_) return;
    editing_ = false;
    composition_.clear();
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

void EditBox::onText(const std::string& text) {
    std::string accepted;
    // A decimal number has one point at most.
    bool point = text_.find('.') != std::string::npos;
    for (char c : takesDigits(inputMode_) ? halfWidth(text) : text) {
        if (!allowed(inputMode_, c)) continue;
        if (inputMode_ == InputMode::DECIMAL && c == '.') {
            if (point) continue;
            point = true;
        }
        accepted += c;
    }
    composition_.clear();
    if (maxLength_ >= 0) {
        std::size_t room = static_cast<std::size_t>(maxLength_) -
                           std::min(static_cast<std::size_t>(maxLength_), utf8Length(text_));
        accepted = std::string(utf8Prefix(accepted, room));
    }
    cursor_ = std::min(cursor_, text_.size());
    text_.insert(cursor_, accepted);
    cursor_ += accepted.size();
    if (accepted.empty()) {
        refresh();
        return;
    }
    textChanged();
}

bool EditBox::onKey(EventKeyboard::KeyCode code) {
    using KeyCode = EventKeyboard::KeyCode;
    // While an input method composes, its keys are its own.
    if (!composition_.empty()) return true;
    switch (code) {
    case KeyCode::KEY_BACKSPACE:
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
    default:
        return false;
    }
}

void EditBox::onExit() {
    // Taken off the screen while typing: stop quietly, the owner is tearing down.
    finishEditing(false, false);
    Node::onExit();
}

void EditBox::visit(Renderer* renderer, const AffineTransform& parentTransform, std::uint32_t parentFlags) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!isVisible() || view == nullptr) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const Size size = getContentSize();
    const Rect box =
        getNodeToParentTransform().concat(parentTransform).apply(Rect(0, 0, size.width, size.height));
    const GLView::ScissorState outer = view->pushScissor(box);
    Node::visit(renderer, parentTransform, parentFlags);
    view->popScissor(outer);
}

} // namespace engine::ui
