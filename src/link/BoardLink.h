#pragma once

// What a transfer needs of the board link.
class BoardLink {
  public:
    virtual ~BoardLink() = default;
    // Closes any open link and opens the chosen board's; true when open.
    virtual bool openLink() = 0;
    // Sends one byte; false when it could not be sent.
    virtual bool writeByte(unsigned char byte) = 0;
    // A transfer was cancelled: a write waiting for the board gives up at once, and so does every
    // write until the next openLink. Any thread. A link that never waits needs nothing here; each
    // platform's link wakes its writes its own way.
    virtual void cancelWrites() {}
    // Whether the transfer waits after each character, as a board reading its input slowly needs.
    virtual bool needsPauses() const { return true; }
};
