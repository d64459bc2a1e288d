#include "engine/sdl/FontResolver.h"

#include <cstdlib>
#include <fontconfig/fontconfig.h>

namespace engine {
namespace {

// Characters a face must have: Latin letters, kana and a few common kanji.
constexpr FcChar32 kRequired[] = {U'A', U'z', U'0', U'9', U'あ', U'ア', U'ン', U'日', U'本', U'語'};

// Names of fonts that only exist on other systems: they would match nothing useful.
std::string familyFor(const std::string& name) {
    if (name.rfind("HiraKaku", 0) == 0 || name.rfind("HiraMin", 0) == 0) return "sans-serif";
    if (name.empty() || name == "Helvetica" || name == "Arial") return "sans-serif";
    return name;
}

bool covers(FcPattern* font) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
    for (FcChar32 c : kRequired) {
        if (!FcCharSetHasChar(charset, c)) return false;
    }
    return true;
}

FontResolver::Face faceOf(FcPattern* font, bool bold) {
    FontResolver::Face face;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
        face.path = reinterpret_cast<const char*>(file);
    }
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    // Asked for bold but the face is regular: the renderer emboldens it.
    face.bold = bold && weight < FC_WEIGHT_DEMIBOLD;
    return face;
}

FontResolver::Face search(const std::string& name) {
    const bool bold = FontResolver::isBoldName(name);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyFor(name).c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcCharSet* charset = FcCharSetCreate();
    for (FcChar32 c : kRequired)
        FcCharSetAddChar(charset, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FontResolver::Face result;
    FcResult status = FcResultNoMatch;
    // Sorted by closeness: the first face that covers both scripts wins; the closest face
    // otherwise.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &status);
    if (sorted != nullptr) {
        for (int i = 0; i < sorted->nfont && result.path.empty(); ++i) {
            FcPattern* font = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
            if (font != nullptr) {
                if (covers(font)) result = faceOf(font, bold);
                FcPatternDestroy(font);
            }
        }
        if (result.path.empty() && sorted->nfont > 0) {
            FcPattern* font = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[0]);
            if (font != nullptr) {
                result = faceOf(font, bold);
                FcPatternDestroy(font);
            }
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    return result;
}

} // namespace

FontResolver::Face FontResolver::lookUp(const std::string& name) {
    static const bool ready = [] {
        if (FcInit() == FcFalse) return false;
        // Fontconfig keeps its configuration until told to let go.
        std::atexit(FcFini);
        return true;
    }();
    if (!ready) return {};
    return search(name);
}

} // namespace engine
