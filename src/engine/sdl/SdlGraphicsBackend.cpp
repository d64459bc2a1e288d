#include "engine/sdl/SdlGraphicsBackend.h"

#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/TextLayout.h"
#include "engine/Utf8.h"
#include "engine/sdl/FontResolver.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlTexture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kMaxOpenFonts = 16;

// An SDL stream that appends what is written to a vector; closing it only frees the stream.
SDL_RWops* memorySink(std::vector<std::uint8_t>& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(
            static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1)->size());
    };
    // Writes only ever append; the position is the end.
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        const auto size =
            static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1)->size());
        const Sint64 at = whence == RW_SEEK_SET ? offset : size + offset;
        return at == size ? size : -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), first, first + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// No label needs a texture taller than this; lines past it are never laid out, so that no text
// can make one of gigabytes.
constexpr int kMaxTextHeight = 16384;

} // namespace

namespace {

// PNG and JPEG only: thumbnails come from a folder anyone can write, and the other decoders of
// SDL_image (SVG, XCF, TGA, ...) are never needed, so a file is never handed to them.
SurfacePtr decode(const std::vector<std::uint8_t>& bytes) {
    SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!file) return nullptr;
    SurfacePtr loaded(IMG_isPNG(file)   ? IMG_LoadPNG_RW(file)
                      : IMG_isJPG(file) ? IMG_LoadJPG_RW(file)
                                        : nullptr);
    SDL_RWclose(file);
    return loaded;
}

// Straight alpha in a known layout, whatever the file held (palette, grey, RGB); the surface
// itself when it is so already.
SurfacePtr asRgba(SurfacePtr surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    return SurfacePtr(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A picture file's bytes, read through the engine's files, which follow no link in the writable
// folder, and only up to a size no picture of ours comes near; and its pixels, unless its header
// claims more than any picture of ours has (a few bytes can claim gigabytes).
struct Decoded {
    Bytes bytes;
    SurfacePtr rgba;
};

Bytes readBytes(const std::string& fullPath) {
    return std::make_shared<const std::vector<std::uint8_t>>(
        FileUtils::getInstance()->getDataFromFile(fullPath, Image::kMaxFileSize));
}

Decoded decodePicture(Bytes bytes) {
    Decoded picture{std::move(bytes), nullptr};
    int width = 0;
    int height = 0;
    if (!Image::readPixelSize(picture.bytes->data(), picture.bytes->size(), width, height) ||
        width > Image::kMaxPixelSide || height > Image::kMaxPixelSide)
        return picture;
    picture.rgba = asRgba(decode(*picture.bytes));
    return picture;
}

// What prepare leaves for the next backend.
struct Prepared {
    std::vector<std::pair<std::string, Decoded>> pictures;
    bool ttfStarted = false;
    FontResolver::Face face;
    int pixelSize = 60; // the browser's titles: 30 points at content scale 2
    TTF_Font* font = nullptr;
};

std::future<Prepared>& prepared() {
    static std::future<Prepared> work;
    return work;
}

} // namespace

struct SdlGraphicsBackend::PreparedPicture {
    std::string path;
    Decoded picture;
};

void SdlGraphicsBackend::prepare(std::vector<std::string> pictureFullPaths) {
    if (prepared().valid()) return;
    // The files are read here, on the engine's thread; the other thread only decodes. Nothing else
    // uses SDL_ttf or fontconfig until a backend takes the result.
    std::vector<std::pair<std::string, Bytes>> files;
    for (std::string& path : pictureFullPaths) {
        Bytes bytes = readBytes(path);
        files.emplace_back(std::move(path), std::move(bytes));
    }
    prepared() = std::async(std::launch::async, [files = std::move(files)] {
        Prepared work;
        for (const auto& [path, bytes] : files)
            work.pictures.emplace_back(path, decodePicture(bytes));
        work.face = FontResolver::resolve("");
        if (work.face.path.empty() || TTF_Init() != 0) return work;
        work.ttfStarted = true;
        work.font = TTF_OpenFontIndex(work.face.path.c_str(), work.pixelSize, work.face.index);
        if (work.font != nullptr && work.face.bold) TTF_SetFontStyle(work.font, TTF_STYLE_BOLD);
        return work;
    });
}

void SdlGraphicsBackend::discardPrepared() {
    if (!prepared().valid()) return;
    Prepared work = prepared().get();
    if (work.font != nullptr) TTF_CloseFont(work.font);
    if (work.ttfStarted) TTF_Quit();
}

SdlGraphicsBackend::SdlGraphicsBackend(SdlRenderer& renderer) : renderer_(renderer) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (prepared().valid()) {
        Prepared work = prepared().get();
        for (auto& [path, picture] : work.pictures)
            preparedPictures_.push_back(PreparedPicture{path, std::move(picture)});
        if (work.ttfStarted) {
            if (work.font != nullptr)
                fonts_.push_front(
                    CachedFont{work.face.path, work.face.index, work.pixelSize, work.face.bold, work.font});
            return; // SDL_ttf started there: its TTF_Init is this backend's
        }
    }
    TTF_Init();
}

SdlGraphicsBackend::~SdlGraphicsBackend() {
    for (CachedFont& f : fonts_)
        TTF_CloseFont(f.font);
    fonts_.clear();
    TTF_Quit();
    IMG_Quit();
}

RefPtr<Texture2D> SdlGraphicsBackend::textureFromSurface(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_.handle(), surface);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    auto* result = new SdlTexture(texture, surface->w, surface->h, false, renderer_.aliveToken());
    RefPtr<Texture2D> owned(result);
    result->release(); // the RefPtr holds the only reference
    return owned;
}

namespace {

// A texture in the window's own pixel order (ARGB: the software renderer blends it on its fast
// path) with `fill` writing its pixels straight into it: no cleared surface to copy from.
template <typename Fill> SDL_Texture* argbTexture(SDL_Renderer* renderer, int w, int h, Fill fill) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture == nullptr) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0 ||
        !fill(static_cast<std::uint8_t*>(pixels), pitch)) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_UnlockTexture(texture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

SDL_Texture* argbFromRgba(SDL_Renderer* renderer, SDL_Surface* rgba) {
    return argbTexture(renderer, rgba->w, rgba->h, [rgba](std::uint8_t* pixels, int pitch) {
        return SDL_ConvertPixels(rgba->w, rgba->h, SDL_PIXELFORMAT_RGBA32, rgba->pixels, rgba->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
    });
}

} // namespace

RefPtr<Texture2D> SdlGraphicsBackend::loadImage(const std::string& fullPath) {
    Decoded picture;
    const auto ready = std::find_if(preparedPictures_.begin(), preparedPictures_.end(),
                                    [&](const PreparedPicture& p) { return p.path == fullPath; });
    if (ready != preparedPictures_.end()) {
        picture = std::move(ready->picture);
        preparedPictures_.erase(ready);
    } else {
        picture = decodePicture(readBytes(fullPath));
    }
    SurfacePtr rgba = std::move(picture.rgba);
    if (!rgba || SDL_LockSurface(rgba.get()) != 0) return nullptr;
    RefPtr<Texture2D> texture;
    if (!renderer_.isSoftware()) {
        texture = textureFromSurface(rgba.get());
    } else {
        // The half-size picture now, from the pixels at hand; the full-size one from the file's
        // bytes, decoded again, only if it is ever drawn at more than half its size.
        SDL_Renderer* sdl = renderer_.handle();
        auto makeFull = [sdl, bytes = picture.bytes]() -> SDL_Texture* {
            SurfacePtr again = asRgba(decode(*bytes));
            if (!again || SDL_LockSurface(again.get()) != 0) return nullptr;
            SDL_Texture* full = argbFromRgba(sdl, again.get());
            SDL_UnlockSurface(again.get());
            if (full != nullptr) SDL_SetTextureScaleMode(full, SDL_ScaleModeLinear);
            return full;
        };
        auto* made = new SdlTexture(std::move(makeFull), rgba->w, rgba->h, renderer_.aliveToken());
        texture = RefPtr<Texture2D>(made);
        made->release(); // the RefPtr holds the only reference
        addHalf(made, rgba.get());
    }
    SDL_UnlockSurface(rgba.get());
    if (texture) texture->setPath(fullPath);
    return texture;
}

void SdlGraphicsBackend::addHalf(SdlTexture* texture, SDL_Surface* rgba) {
    const int w = rgba->w / 2;
    const int h = rgba->h / 2;
    if (w <= 0 || h <= 0) return;
    SDL_Texture* half = argbTexture(renderer_.handle(), w, h, [&](std::uint8_t* to, int pitch) {
        const auto* from = static_cast<const std::uint8_t*>(rgba->pixels);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(to + y * pitch);
            for (int x = 0; x < w; ++x) {
                // Colour weighted by alpha, so that transparent pixels lend no colour to edges.
                unsigned r = 0, g = 0, b = 0, a = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    const std::uint8_t* p = from + (2 * y + dy) * rgba->pitch + 2 * x * 4;
                    for (int dx = 0; dx < 2; ++dx, p += 4) {
                        r += p[0] * p[3];
                        g += p[1] * p[3];
                        b += p[2] * p[3];
                        a += p[3];
                    }
                }
                const std::uint32_t red = a ? (r + a / 2) / a : 0;
                const std::uint32_t green = a ? (g + a / 2) / a : 0;
                const std::uint32_t blue = a ? (b + a / 2) / a : 0;
                const std::uint32_t alpha = (a + 2) / 4;
                row[x] = alpha << 24 | red << 16 | green << 8 | blue;
            }
        }
        return true;
    });
    if (half != nullptr) texture->setHalf(half);
}

RefPtr<Texture2D> SdlGraphicsBackend::createRenderTarget(int pixelsWide, int pixelsHigh) {
    if (pixelsWide <= 0 || pixelsHigh <= 0) return nullptr;
    SDL_Texture* texture = SDL_CreateTexture(renderer_.handle(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, pixelsWide, pixelsHigh);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    renderer_.clearTexture(texture);
    auto* result = new SdlTexture(texture, pixelsWide, pixelsHigh, true, renderer_.aliveToken());
    RefPtr<Texture2D> owned(result);
    result->release();
    return owned;
}

TTF_Font* SdlGraphicsBackend::font(const TextDefinition& definition) {
    FontResolver::Face face;
    if (definition.fontIsFile) {
        face.path = definition.fontName;
    } else {
        face = FontResolver::resolve(definition.fontName);
    }
    if (face.path.empty()) return nullptr;
    const float scale = definition.contentScale > 0 ? definition.contentScale : 1.0f;
    const int pixelSize = std::max(1, static_cast<int>(std::lround(definition.fontSize * scale)));

    // One open face per file, sized for each use: opening a large face (a CJK collection) costs
    // far more than changing its size.
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
        if (it->path == face.path && it->index == face.index && it->bold == face.bold) {
            if (it->pixelSize != pixelSize) {
                if (TTF_SetFontSize(it->font, pixelSize) != 0) return nullptr;
                it->pixelSize = pixelSize;
            }
            fonts_.splice(fonts_.begin(), fonts_, it);
            return fonts_.front().font;
        }
    }
    TTF_Font* opened = TTF_OpenFontIndex(face.path.c_str(), pixelSize, face.index);
    if (opened == nullptr) return nullptr;
    if (face.bold) TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
    fonts_.push_front(CachedFont{face.path, face.index, pixelSize, face.bold, opened});
    if (fonts_.size() > kMaxOpenFonts) {
        TTF_CloseFont(fonts_.back().font);
        fonts_.pop_back();
    }
    return opened;
}

RefPtr<Texture2D> SdlGraphicsBackend::renderText(const TextDefinition& definition) {
    if (definition.text.empty()) return nullptr;
    TTF_Font* f = font(definition);
    if (f == nullptr) return nullptr;
    const float scale = definition.contentScale > 0 ? definition.contentScale : 1.0f;
    const int wrap = definition.dimensions.width > 0
                         ? static_cast<int>(std::ceil(definition.dimensions.width * scale))
                         : 0;
    const int lineStep = std::max(1, std::max(TTF_FontLineSkip(f), TTF_FontHeight(f)));
    const int fixedHeight = definition.dimensions.height > 0
                                ? static_cast<int>(std::ceil(definition.dimensions.height * scale))
                                : 0;
    const int room = fixedHeight > 0 ? std::min(fixedHeight, kMaxTextHeight) + lineStep : kMaxTextHeight;
    const auto fit = [f](std::string_view text, int width) -> std::size_t {
        const std::string piece(text);
        int extent = 0;
        int count = 0;
        if (TTF_MeasureUTF8(f, piece.c_str(), width, &extent, &count) != 0) return text.size();
        return utf8Prefix(text, static_cast<std::size_t>(std::max(0, count))).size();
    };
    const std::vector<std::string> lines =
        TextLayout::lines(definition.text, wrap, fit, static_cast<std::size_t>(std::max(1, room / lineStep)));
    const int textHeight = lineStep * static_cast<int>(lines.size());

    std::vector<int> widths;
    int widest = 0;
    for (const std::string& line : lines) {
        int w = 0;
        int h = 0;
        if (!line.empty()) TTF_SizeUTF8(f, line.c_str(), &w, &h);
        widths.push_back(w);
        widest = std::max(widest, w);
    }
    const int width = wrap > 0 ? wrap : std::max(1, widest);
    const int height = fixedHeight > 0 ? fixedHeight : std::max(1, textHeight);
    int top = 0;
    if (definition.dimensions.height > 0) {
        if (definition.vAlign == TextVAlignment::CENTER) top = (height - textHeight) / 2;
        if (definition.vAlign == TextVAlignment::BOTTOM) top = height - textHeight;
    }
    const SDL_Color color{definition.color.r, definition.color.g, definition.color.b, definition.color.a};
    // The lines go straight into the texture's pixels, in the order the font renders them.
    SDL_Texture* texture =
        argbTexture(renderer_.handle(), width, height, [&](std::uint8_t* pixels, int pitch) {
            SurfacePtr canvas(SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch,
                                                                 SDL_PIXELFORMAT_ARGB8888));
            if (!canvas) return false;
            SDL_FillRect(canvas.get(), nullptr, 0);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].empty()) continue;
                SurfacePtr line(TTF_RenderUTF8_Blended(f, lines[i].c_str(), color));
                if (!line) continue;
                int x = 0;
                if (definition.hAlign == TextHAlignment::CENTER) x = (width - widths[i]) / 2;
                if (definition.hAlign == TextHAlignment::RIGHT) x = width - widths[i];
                SDL_Rect place{x, top + static_cast<int>(i) * lineStep, line->w, line->h};
                // Copy, not blend: the canvas is transparent and must keep straight alpha.
                SDL_SetSurfaceBlendMode(line.get(), SDL_BLENDMODE_NONE);
                SDL_BlitSurface(line.get(), nullptr, canvas.get(), &place);
            }
            return true;
        });
    if (texture == nullptr) return nullptr;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    auto* result = new SdlTexture(texture, width, height, false, renderer_.aliveToken());
    RefPtr<Texture2D> owned(result);
    result->release(); // the RefPtr holds the only reference
    return owned;
}

bool SdlGraphicsBackend::savePNG(const std::string& fullPath, int width, int height,
                                 const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width,
                                                          height, 32, width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return false;
    // Encoded in memory, then written the one way every file is: flushed, and moved over the
    // target, so that a reader never sees half a picture.
    std::vector<std::uint8_t> png;
    SDL_RWops* sink = memorySink(png);
    if (sink == nullptr || IMG_SavePNG_RW(surface.get(), sink, 1) != 0) return false;
    return FileUtils::getInstance()->writeDataToFile(png, fullPath);
}

} // namespace engine
