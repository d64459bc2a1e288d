#pragma once

// What a transfer needs of the board link.
class BoardLink {
  public:
    virtual ~BoardLink() = default;
    // Closes any open link and opens the chosen board's; true when open.
    virtual bool openLink() = 0;
    // Sends one byte; false when it could not be sent.
    virtual bool writeByte(unsigned char byte) = 0;
};
