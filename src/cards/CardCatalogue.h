#pragma once

#include "cards/CardCode.h"

#include <string>
#include <utility>
#include <vector>

// The fixed card data: pictures, codes and label boxes of every card for every target, the tab
// images of the card sets and the constants of the targets. Built once, on first use, and never
// changed; DeviceManager is its reader (the target switch reads the target button images directly).
class CardCatalogue {
  public:
    static const CardCatalogue& get();

    // [card set][index] -> picture path, the same for every target
    std::vector<std::vector<std::string>> pictures;
    // [card set][target][index] -> code picture path
    std::vector<std::vector<std::vector<std::string>>> codePictures;
    // [card set][target][index]
    std::vector<std::vector<std::vector<CardCode>>> codes;
    // [card set][target][index]; empty for every card but the number cards
    std::vector<std::vector<std::vector<InputRects>>> inputRects;
    // [card set] -> (selected, not selected)
    std::vector<std::pair<std::string, std::string>> tabImages;
    // [target]
    std::vector<TargetProfile> profiles;

    CardCatalogue(const CardCatalogue&) = delete;
    CardCatalogue& operator=(const CardCatalogue&) = delete;

  private:
    CardCatalogue();
};
