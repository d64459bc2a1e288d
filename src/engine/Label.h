#pragma once

#include "engine/Node.h"
#include "engine/Texture2D.h"

#include <string>

namespace engine {

// Text drawn from a system font or a TTF file, rasterised by the graphics backend when it is
// first drawn or measured after a change. Colour and opacity cascade to children.
class Label : public Node {
  public:
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // `fontFilePath` is a resource path; null when the file is not found.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    Label();
    bool init() override;

    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment);
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    // Zero width: one line per '\n'; zero height: as high as the text.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return dimensions_; }
    void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return fontName_; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return fontSize_; }
    // The colour the glyphs are drawn in (the node colour tints them further).
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    bool isTTF() const { return fontIsFile_; }

    // Rasterises first when the text or its style changed.
    const Size& getContentSize() const override;
    void draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) override;
    Texture2D* getTexture() const;

  private:
    bool initWith(const std::string& text, const std::string& font, bool fontIsFile, float fontSize,
                  const Size& dimensions, TextHAlignment h, TextVAlignment v);
    void markDirty() { dirty_ = true; }
    void updateContent() const;

    std::string text_;
    std::string fontName_;
    bool fontIsFile_ = false;
    float fontSize_ = 12.0f;
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Color4B textColor_ = Color4B::WHITE;

    mutable bool dirty_ = true;
    mutable RefPtr<Texture2D> texture_;
};

} // namespace engine
