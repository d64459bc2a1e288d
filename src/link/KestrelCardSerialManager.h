#pragma once

#include "engine/Ref.h"
#include "link/BoardLink.h"
#include "link/KestrelCardSerialData.h"
#include "link/LinkSettings.h"
#include "link/PortListing.h"
#include "link/PortSource.h"
#include "link/SerialLink.h"
#include "link/SocketAddress.h"
#include "link/UdpLink.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The list of reachable boards (USB serial ports, then the other serial ports, then the board on
// screen, then the Wi-Fi entry), the user's choice among them, and the open link to the chosen
// board.
//
// Workers search and select while the main thread shows the list, so the list is guarded:
// searches run one at a time, a search builds the new list aside and swaps it in whole, and
// readers get a copy (getPortListing) rather than the entries themselves.
class KestrelCardSerialManager : public engine::Ref, public BoardLink {
  public:
    using Callback = std::function<void(bool)>;

    // The process-wide manager, with the system's serial ports and the product's addresses.
    static KestrelCardSerialManager* getInstance();
    // A manager of its own, initialised, for tests and tools.
    static engine::RefPtr<KestrelCardSerialManager> create(std::unique_ptr<PortSource> source,
                                                           LinkSettings settings = {});

    ~KestrelCardSerialManager() override;
    virtual bool init();

    // done(true) at the first call on this manager, done(false) at every later one.
    bool startOnce(const Callback& done);
    // Rebuilds the list; the result is also handed to done. Until the user chooses, the likeliest
    // board is marked: the first USB port, else the board on screen. After a choice, the same board stays chosen wherever it now stands, and
    // while it is missing nothing is chosen (selectedIndex -1): no run goes to another board.
    bool searchPorts(const Callback& done);
    // Marks the entry at selectedIndex as the chosen one and unmarks the others: the user's choice.
    bool applySelection(const Callback& done);

    bool openLink() override;
    bool writeByte(unsigned char byte) override;
    // Takes no lock: the write it wakes holds the link.
    void cancelWrites() override;
    bool closeLink(const Callback& done = {});

    PortListing getPortListing() const;
    int getSelectedIndex() const;
    void setSelectedIndex(int index);
    sockaddr_in getUdpDestination() const;

  private:
    KestrelCardSerialManager(std::unique_ptr<PortSource> source, LinkSettings settings);

    void closeLinkLocked();

    const std::unique_ptr<PortSource> source_;
    const LinkSettings settings_;
    std::atomic<bool> started_{false};

    std::mutex searchMutex_; // one search at a time
    mutable std::mutex listMutex_;
    std::vector<engine::RefPtr<KestrelCardSerialData>> ports; // entries never leave listMutex_
    int selectedIndex = 0;
    std::optional<PortEntry> userChoice_; // the board the user chose, kept across searches
    sockaddr_in udpDestination{};

    std::mutex linkMutex_;
    UdpLink udpLink_;
    SerialLink serialLink_;
    sockaddr_in openDestination_{}; // where the open UDP link sends
};
