#include "engine/FileUtils.h"
#include "engine/Utf8Path.h"
#include "engine/sdl/FontResolver.h"

#include <SDL_ttf.h>
#include <array>
#include <filesystem>
#include <vector>
#include <windows.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// The Japanese system fonts, best first, with the files Windows keeps them in.
struct Family {
    const char* name;
    std::vector<const wchar_t*> regular;
    std::vector<const wchar_t*> bold;
};

const std::array<Family, 3> kFamilies = {{
    {"Yu Gothic UI", {L"YuGothR.ttc", L"YuGothM.ttc"}, {L"YuGothB.ttc"}},
    {"Meiryo", {L"meiryo.ttc"}, {L"meiryob.ttc"}},
    {"MS Gothic", {L"msgothic.ttc"}, {}},
}};

// The font we ship, for a system without any of them.
const char* const kShippedFont = "fonts/KestrelMono-1.2.ttf";

// Characters a face must have: Latin letters, kana and a few common kanji.
constexpr Uint32 kRequired[] = {U'A', U'z', U'0', U'9', U'あ', U'ア', U'ン', U'日', U'本', U'語'};

std::vector<fs::path> fontFolders() {
    std::vector<fs::path> folders;
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folders.push_back(fs::path(windows) / L"Fonts");
    // Fonts installed for one user only.
    wchar_t local[MAX_PATH];
    const DWORD localLength = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (localLength > 0 && localLength < MAX_PATH)
        folders.push_back(fs::path(local) / L"Microsoft" / L"Windows" / L"Fonts");
    return folders;
}

bool covers(TTF_Font* font) {
    for (Uint32 c : kRequired) {
        if (TTF_GlyphIsProvided32(font, c) == 0) return false;
    }
    return true;
}

// The face of the family in a collection (the UI face of Yu Gothic shares its file with others);
// the first face that covers Japanese when no name matches. Index -1 when none does.
int faceIndex(const std::string& path, const std::string& family) {
    int fallback = -1;
    for (int index = 0; index < 16; ++index) {
        TTF_Font* font = TTF_OpenFontIndex(path.c_str(), 12, index);
        if (font == nullptr) break;
        const char* name = TTF_FontFaceFamilyName(font);
        const bool usable = covers(font);
        const bool named = usable && name != nullptr && family == name;
        TTF_CloseFont(font);
        if (named) return index;
        if (usable && fallback < 0) fallback = index;
    }
    return fallback;
}

bool findIn(const std::vector<const wchar_t*>& files, const std::vector<fs::path>& folders,
            const char* family, FontResolver::Face& out) {
    for (const fs::path& folder : folders) {
        for (const wchar_t* file : files) {
            std::error_code ec;
            const fs::path candidate = folder / file;
            if (!fs::is_regular_file(candidate, ec)) continue;
            const std::string path = utf8String(candidate);
            const int index = faceIndex(path, family);
            if (index < 0) continue;
            out.path = path;
            out.index = index;
            return true;
        }
    }
    return false;
}

} // namespace

FontResolver::Face FontResolver::lookUp(const std::string& name) {
    // The system's names for fonts of other platforms mean nothing here: every name gets the
    // best Japanese font, in the weight it asks for.
    const bool bold = isBoldName(name);
    if (TTF_Init() != 0) return {};
    const std::vector<fs::path> folders = fontFolders();
    Face face;
    bool found = false;
    for (const Family& family : kFamilies) {
        if (bold && findIn(family.bold, folders, family.name, face)) {
            found = true;
            break;
        }
        if (findIn(family.regular, folders, family.name, face)) {
            // Asked for bold but only the regular face is there: the renderer emboldens it.
            face.bold = bold;
            found = true;
            break;
        }
    }
    TTF_Quit();
    if (found) return face;
    face.path = FileUtils::getInstance()->fullPathForFilename(kShippedFont);
    face.index = 0;
    face.bold = bold && !face.path.empty();
    return face;
}

} // namespace engine
