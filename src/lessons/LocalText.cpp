/*
 * Returns the Japanese or English text, whichever LanguageManager picks.
 */
#include "lessons/LocalText.h"

#include "locale/LanguageManager.h"

namespace lessons {

std::string LocalText::shown() const {
    return LanguageManager::getInstance()->getText(ja, en);
}

} // namespace lessons
