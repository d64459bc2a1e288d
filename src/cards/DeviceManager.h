#pragma once

#include "cards/CardCode.h"
#include "engine/Ref.h"

#include <atomic>
#include <string>
#include <vector>

// The current target and card set, and the one reader of the card catalogue: every lookup picks
// the entry of the current target (and card set, where none is named) and returns a copy. Card
// images come back redirected to their English variants where the language asks for it.
//
// The field editor writes `target` and `cardSet` on the main thread while the transfer worker may
// read them, so both are atomics; the catalogue itself never changes and needs no guard.
class DeviceManager : public engine::Ref {
  public:
    // Created on first use and kept for the whole run.
    static DeviceManager* getInstance();

    ~DeviceManager() override;
    virtual bool init();

    std::atomic<int> target{static_cast<int>(Target::jam)};
    std::atomic<int> cardSet{static_cast<int>(CardSet::basic)};

    // Card lookups; an index outside its card set, or a card set outside the catalogue, gives an
    // empty path, a default CardCode or no rectangles.
    std::string getCardPicture(int index) const;
    std::string getCardPicture(int index, int set) const;
    std::string getCodePicture(int index, int set) const;
    CardCode getCardCode(int index, int set) const;
    InputRects getInputRects(int index, int set) const;
    // The selected tab image when `set` is the current card set, the other one otherwise.
    std::string getCardSetButtonImage(int set) const;

    // Constants of the current target.
    std::vector<CardCode> getPrologue() const;
    std::vector<CardCode> getEpilogue() const;
    CardCode getBreakCode() const;
    CardCode getStopCode() const;
    int getDefaultDelay() const;
    std::string getNewline() const;
    std::string getSeparator() const;
    bool usesLineNumbers() const;
    std::vector<std::string> getLoopVariables() const;
    std::string getForeverLabel() const;
    std::string getNumberAtlas() const;

  private:
    DeviceManager() = default;
};
