#pragma once

#include "engine/Node.h"
#include "engine/Texture2D.h"

#include <string>

namespace engine {

// A textured rectangle. Its content size is the texture rectangle's size in design units
// (texture pixels / content scale factor).
class Sprite : public Node {
  public:
    static Sprite* create();
    // Through the director's texture cache; null when the image cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);

    Sprite();
    bool init() override;
    bool initWithFile(const std::string& filename);
    bool initWithTexture(Texture2D* texture, const Rect& rect);

    // Swaps the image and shows all of it (the content size follows). A missing file leaves
    // the sprite as it was.
    virtual void setTexture(const std::string& filename);
    // Swaps the texture, keeping the texture rectangle.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }
    // The part of the texture to show, in design units from its top-left corner.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) override;

  private:
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

} // namespace engine
