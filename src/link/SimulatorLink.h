#pragma once

#include "link/BoardLink.h"

namespace sim {
class SimBoard;
}

// The board on screen as a link: the transfer types into it as into a board, without the pauses
// a real board needs, so a program is handed over at once.
class SimulatorLink : public BoardLink {
  public:
    // The board must outlive the link.
    explicit SimulatorLink(sim::SimBoard& board) : board_(board) {}

    // Every press types the break and the stop code first, so what the board has not read of an
    // earlier one (a program the break did not end keeps it for its shell) is only a Run the new
    // press replaces: it goes, and presses on a busy board do not pile up.
    bool openLink() override;
    bool writeByte(unsigned char byte) override;
    bool needsPauses() const override { return false; }

  private:
    sim::SimBoard& board_;
};
