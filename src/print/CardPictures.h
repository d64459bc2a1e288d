#pragma once

#include "print/ProgramSheet.h"

#include <map>
#include <string>
#include <tuple>

// Cards as the field shows them, as pictures for a sheet: the card's face with its number, drawn
// by the engine (the same card sprite the field uses) into an off-screen texture at the content
// scale. Needs the engine's graphics backend (the window's, or a headless one).
class CardPictures {
  public:
    // The picture's place in `pictures`, made once for each card and number; -1 when the card
    // cannot be drawn (no backend, no such card).
    int pictureOf(int tab, int index, const std::string& value, std::vector<SheetPicture>& pictures);

  private:
    std::map<std::tuple<int, int, std::string>, int> made_;
};
