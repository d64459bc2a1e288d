/*
 * Keeps one shared texture per image file. Entries are stored only under full paths from
 * FileUtils. Lookups try the given string as a key first and then its resolved full path, so
 * relative and full spellings reach the same entry. Removing an entry drops only the cache's
 * reference.
 */
#include "engine/TextureCache.h"

#include "engine/FileUtils.h"
#include "engine/GraphicsBackend.h"

namespace engine {

TextureCache::TextureCache() = default;
TextureCache::~TextureCache() = default;

std::string TextureCache::keyFor(const std::string& path) const {
    // A string that is already a key is used as is, skipping path resolution.
    if (textures_.count(path)) return path;
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    // The given string is tried first, so passing a full path avoids resolving it again.
    if (const auto it = textures_.find(path); it != textures_.end()) return it->second.get();
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    // Different relative spellings of one file resolve to the same full path and so share a
    // texture.
    if (const auto it = textures_.find(fullPath); it != textures_.end()) return it->second.get();
    GraphicsBackend* backend = getGraphicsBackend();
    // With no backend, nothing is loaded or cached, and a later call tries again.
    if (!backend) return nullptr;
    RefPtr<Texture2D> texture = backend->loadImage(fullPath);
    if (!texture) return nullptr;
    texture->setPath(fullPath);
    textures_[fullPath] = texture;
    return texture.get();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    const std::string full = keyFor(key);
    const auto it = textures_.find(full);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& key) {
    // erase returns the count removed. Zero means the string was not a key, so its resolved path
    // is tried instead.
    if (textures_.erase(key)) return;
    const std::string full = FileUtils::getInstance()->fullPathForFilename(key);
    if (!full.empty()) textures_.erase(full);
}

void TextureCache::removeTexture(Texture2D* texture) {
    // Erases every key that maps to this texture, advancing with the iterator that erase returns.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

} // namespace engine
