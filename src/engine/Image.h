#pragma once

namespace engine {

// Image file formats, as RenderTexture::saveToFile names them.
class Image {
  public:
    enum class Format { PNG, JPG };
};

} // namespace engine
