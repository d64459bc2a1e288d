#pragma once

#include "engine/Event.h"
#include "engine/Node.h"

#include <cstddef>
#include <string>

namespace engine {

class ClippingRectangleNode;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
class LayerColor;
class Sprite;

namespace ui {

class Widget {
  public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL, PLIST };
};

class EditBox;

// What an edit box tells its owner. Editing ends with a tap outside the box or Return; on Return
// the end is reported first, then the return. Escape cancels: the box takes back the text it had
// when typing began and reports the cancel instead of the end.
class EditBoxDelegate {
  public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) { (void)editBox; }
    virtual void editBoxEditingDidEnd(EditBox* editBox) { (void)editBox; }
    // By default a cancel is an end with the text as it was.
    virtual void editBoxEditingDidCancel(EditBox* editBox) { editBoxEditingDidEnd(editBox); }
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {
        (void)editBox;
        (void)text;
    }
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

// A one-box text entry: a stretched background image with the text over it. Typing comes through
// the platform's text input, so an input method's composition shows in the box until it is
// committed. Typing starts with the whole text selected, so that what is typed replaces it;
// Ctrl+A selects it again. The caret moves with the arrow keys, Home and End, and to where the box
// is tapped; typing goes in at the caret. Text wider than the box scrolls within it, the caret
// always in view. Only one edit box types at a time, and the keys it uses go no further.
class EditBox : public Node {
  public:
    // NUMERIC takes digits, DECIMAL digits and one point, PHONE_NUMBER digits and "+-()#* "; they
    // read full-width characters as their ASCII forms.
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

    // `normalImage` is a resource path, stretched over the box; a box without it has no
    // background.
    static EditBox* create(const Size& size, const std::string& normalImage,
                           Widget::TextureResType texType = Widget::TextureResType::LOCAL);
    EditBox();
    ~EditBox() override;
    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage);

    // The caret goes to the end.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    // Where the caret is, in bytes from the start of the text (always between characters).
    std::size_t getCursorPosition() const { return cursor_; }
    // The whole text is selected: typing replaces it, Backspace and Delete clear it.
    bool isAllSelected() const { return allSelected_; }
    void setSelectionColor(const Color4B& color);
    // A resource path ending in ".ttf" is a font file; anything else a system font name.
    void setFont(const std::string& fontName, int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }
    // Characters at most; negative for no limit (the default).
    void setMaxLength(int length) { maxLength_ = length; }
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    // What a tap on the box does: on ENDED typing starts at once.
    void touchDownAction(Ref* sender, Widget::TouchEventType type);
    void openKeyboard();
    // Ends typing and reports the end to the delegate.
    void closeKeyboard();
    bool isEditing() const { return editing_; }
    // The input method's composition not yet committed.
    const std::string& getComposition() const { return composition_; }

    void setContentSize(const Size& size) override;
    void onExit() override;

  private:
    void onText(const std::string& text);
    void onComposition(const std::string& text);
    // True when the key was the box's to use.
    bool onKey(EventKeyboard::KeyCode code, KeyModifiers modifiers);
    // Drops the selected text, if any; true when something went.
    bool clearSelection();
    // The caret to the character boundary nearest to a point in the box's space.
    void placeCaretAt(const Vec2& local);
    // The width of the text shown up to byte `length` (the composition counts from the caret).
    float measureShown(const std::string& shown, std::size_t length);
    void textChanged();
    // Stops typing; tells the delegate the end (and the return) when asked.
    void finishEditing(bool report, bool returned);
    // Escape: back to the text typing began with, reported as a cancel.
    void cancelEditing();
    void rebuildLabel();
    void refresh();
    bool containsWorldPoint(const Vec2& point) const;

    std::string text_;
    std::string textAtStart_;
    std::size_t cursor_ = 0;
    std::string composition_;
    std::string fontName_;
    int fontSize_ = 20;
    Color4B fontColor_ = Color4B::WHITE;
    TextHAlignment alignment_ = TextHAlignment::LEFT;
    InputMode inputMode_ = InputMode::SINGLE_LINE;
    KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
    int maxLength_ = -1;
    EditBoxDelegate* delegate_ = nullptr;
    bool editing_ = false;
    bool allSelected_ = false;
    // How far the text is scrolled left when it is wider than the box, and where its left edge
    // is in the box.
    float scroll_ = 0.0f;
    float textLeft_ = 0.0f;

    Sprite* background_ = nullptr; // children, owned through the node tree
    // The text, its selection and the caret, clipped to the box within its padding.
    ClippingRectangleNode* textArea_ = nullptr;
    LayerColor* selection_ = nullptr;
    Label* label_ = nullptr;
    LayerColor* caret_ = nullptr;
    // Measures the text before the caret; never drawn.
    RefPtr<Label> measure_;
};

} // namespace ui
} // namespace engine
