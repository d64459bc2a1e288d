#pragma once

#include "engine/Ref.h"
#include "engine/Texture2D.h"

#include <map>
#include <string>

namespace engine {

// Textures of image files, loaded once and shared. Keys are the files' full paths.
class TextureCache : public Ref {
  public:
    TextureCache();
    ~TextureCache() override;

    // The cached texture, or the file loaded through the graphics backend; null when the file is
    // missing or unreadable (then nothing is cached, so a later call tries again).
    Texture2D* addImage(const std::string& path);
    Texture2D* getTextureForKey(const std::string& key) const;
    // `key` as given to addImage or as its full path. The texture lives on in its users; the
    // next addImage reads the file again.
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    std::size_t getTextureCount() const { return textures_.size(); }

  private:
    std::string keyFor(const std::string& path) const;

    std::map<std::string, RefPtr<Texture2D>> textures_;
};

} // namespace engine
