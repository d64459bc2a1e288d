#pragma once

#include "engine/Node.h"
#include "engine/Texture2D.h"

#include <string>

namespace engine {

// Text drawn from an image of equal cells: character c shows cell (c - startChar), counted
// left to right, top to bottom. Cell sizes are design units.
class LabelAtlas : public Node {
  public:
    // Null when the image cannot be loaded.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    LabelAtlas();
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startCharMap);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTexture(Texture2D* texture) { texture_ = texture; }
    Texture2D* getTexture() const { return texture_.get(); }

    void draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) override;

  private:
    std::string text_;
    RefPtr<Texture2D> texture_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int startChar_ = 0;
};

} // namespace engine
