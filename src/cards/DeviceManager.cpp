/*
 * Answers every card and target lookup from the fixed catalogue, choosing the entry of the current
 * target and, for card lookups, of the named or current card set, and returns it by value. The
 * singleton is built and initialised on its first call, which also builds the catalogue. Card sets
 * and indexes outside the lists fall back to empty or default values. Image paths pass through the
 * language manager unless empty, while codes, rectangles and target constants come back unchanged.
 */
#include "cards/DeviceManager.h"

#include "cards/CardCatalogue.h"
#include "locale/LanguageManager.h"

namespace {

const CardCatalogue& catalogue() {
    return CardCatalogue::get();
}

// A card index outside its set answers with the default. So does a card set outside the catalogue:
// a card restored from a damaged program file must not bring the transfer down. The target indexes
// its lists with bounds checking, since it is never outside them.
bool validSet(int set) {
    return set >= 0 && set < kCardSetCount;
}

// Returns a copy, or a value-initialised T for a negative or too large index: index 5 of a
// three-entry list gives an empty string, an empty CardCode or no rectangles.
template <typename T> T cardEntry(const std::vector<T>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return T{};
    return list[index];
}

// An empty path stays empty without asking the language manager, so callers can still tell that a
// card has no image.
std::string redirected(const std::string& path) {
    if (path.empty()) return path;
    return LanguageManager::getInstance()->getResourcePath(path);
}

} // namespace

DeviceManager* DeviceManager::getInstance() {
    // A function-local static is initialised once even when several threads call at the same time.
    // The manager is never deleted.
    static DeviceManager* const instance = [] {
        auto* manager = new DeviceManager();
        manager->init();
        return manager;
    }();
    return instance;
}

DeviceManager::~DeviceManager() = default;

bool DeviceManager::init() {
    // Puts both selections back to jam and basic, the same values the field initialisers give.
    target = static_cast<int>(Target::jam);
    cardSet = static_cast<int>(CardSet::basic);
    catalogue(); // build the tables now, not on the transfer thread
    return true;
}

std::string DeviceManager::getCardPicture(int index) const {
    return getCardPicture(index, cardSet);
}

std::string DeviceManager::getCardPicture(int index, int set) const {
    if (!validSet(set)) return {};
    return redirected(cardEntry(catalogue().pictures[set], index));
}

std::string DeviceManager::getCodePicture(int index, int set) const {
    if (!validSet(set)) return {};
    // `target` is loaded anew in each call, so two lookups made while the main thread switches
    // targets may answer for different targets.
    return redirected(cardEntry(catalogue().codePictures[set].at(target), index));
}

CardCode DeviceManager::getCardCode(int index, int set) const {
    if (!validSet(set)) return {};
    return cardEntry(catalogue().codes[set].at(target), index);
}

InputRects DeviceManager::getInputRects(int index, int set) const {
    if (!validSet(set)) return {};
    return cardEntry(catalogue().inputRects[set].at(target), index);
}

std::string DeviceManager::getCardSetButtonImage(int set) const {
    if (!validSet(set)) return {};
    const auto& [selected, notSelected] = catalogue().tabImages[set];
    // Compares against the current card set, so only the active tab gets its selected image.
    return redirected(set == cardSet ? selected : notSelected);
}

std::vector<CardCode> DeviceManager::getPrologue() const {
    return catalogue().profiles.at(target).prologue;
}

std::vector<CardCode> DeviceManager::getEpilogue() const {
    return catalogue().profiles.at(target).epilogue;
}

CardCode DeviceManager::getBreakCode() const {
    return catalogue().profiles.at(target).breakCode;
}

CardCode DeviceManager::getStopCode() const {
    return catalogue().profiles.at(target).stopCode;
}

int DeviceManager::getDefaultDelay() const {
    return catalogue().profiles.at(target).defaultDelayMs;
}

std::string DeviceManager::getNewline() const {
    return catalogue().profiles.at(target).newline;
}

std::string DeviceManager::getSeparator() const {
    return catalogue().profiles.at(target).separator;
}

bool DeviceManager::usesLineNumbers() const {
    return catalogue().profiles.at(target).lineNumbers;
}

std::vector<std::string> DeviceManager::getLoopVariables() const {
    return catalogue().profiles.at(target).loopVariables;
}

std::string DeviceManager::getForeverLabel() const {
    return catalogue().profiles.at(target).foreverLabel;
}

std::string DeviceManager::getNumberAtlas() const {
    return catalogue().profiles.at(target).numberAtlas;
}
