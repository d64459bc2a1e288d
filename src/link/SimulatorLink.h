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

    bool openLink() override { return true; }
    bool writeByte(unsigned char byte) override;
    bool needsPauses() const override { return false; }

  private:
    sim::SimBoard& board_;
};
