#pragma once

#include <string>

namespace lessons {

// A text in both of the app's languages. Lessons carry their own texts (a teacher writes them in
// the lesson file) and the check builds its messages as pairs, so the screen shows whichever
// LanguageManager chooses: `shown()`, or LanguageManager::getText(text.ja, text.en).
struct LocalText {
    std::string ja;
    std::string en;

    // The text in the app's language.
    std::string shown() const;
    bool empty() const { return ja.empty() && en.empty(); }
    bool operator==(const LocalText&) const = default;
};

} // namespace lessons
