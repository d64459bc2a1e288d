#pragma once

#include <string>
#include <vector>

namespace engine {

// A font file and the face in it (a collection holds several).
struct FontFile {
    std::string path;
    int index = 0;
};

// What the engine asks of the operating system. The SDL backend installs one at start-up;
// tests install their own.
class Platform {
public:
    virtual ~Platform() = default;
    // Per-user folder for saved data, ending with '/'.
    virtual std::string writablePath() = 0;
    // The user's preferred locales, most preferred first, as "ja_JP", "en_US" or "fr".
    virtual std::vector<std::string> preferredLocales() = 0;
    // Modal: returns when the user has closed the box.
    virtual void showMessageBox(const std::string& text, const std::string& title) = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual float dpi() = 0;
    // An installed font that covers Latin and Japanese text, for text drawn outside the window (a
    // printed sheet); an empty path when there is none.
    virtual FontFile textFontFile() { return {}; }
    // Puts text on the system clipboard; false when there is none to put it on.
    virtual bool setClipboardText(const std::string& text) {
        (void)text;
        return false;
    }
};

// The platform in use; not owned. Null until a backend or a test installs one.
void setPlatform(Platform* platform);
Platform* getPlatform();

} // namespace engine
