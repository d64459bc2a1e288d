/*
 * Checks how `KestrelCardSerialManager` builds its list of places to send a program. USB serial
 * ports come first, then other serial ports in system order, then the on-screen simulator, then
 * Wi-Fi. Ports come from an injected `PortSource`, so a test decides exactly what is plugged in
 * between searches. A choice made with `setSelectedIndex` and then `applySelection` follows the
 * chosen entry by name across later searches. Further tests cover a failed listing, an index
 * outside the list, opening and writing on the simulator and over UDP loopback, and concurrent
 * searches while another thread reads the listing.
 */
#include "LinkTestSupport.h"
#include "link/KestrelCardSerialManager.h"
#include "link/SocketAddress.h"
#include "link/SystemPortSource.h"
#include "support/UdpReceiver.h"

#include <gtest/gtest.h>
#include <thread>

using link_test::FixedPortSource;
using link_test::loopbackSettings;

namespace {

// Expected Wi-Fi entry: never marked in these tables, since no case chooses it.
const PortEntry kWifi{"Wi-Fi", "UDP", LinkKind::udp, false};
const PortEntry kSimulator{"Simulator", "", LinkKind::simulator, false};

// Defaults to a USB port, the transport most cases use.
PortEntry serialEntry(const std::string& name, const std::string& description, bool selected = false,
                      PortTransport transport = PortTransport::usb) {
    return {name, description, LinkKind::serial, selected, transport};
}

PortEntry builtInEntry(const std::string& name, const std::string& description) {
    // A port built into the machine, which sorts after USB ports.
    return serialEntry(name, description, false, PortTransport::native);
}

PortEntry selectedSimulator() {
    PortEntry simulator = kSimulator;
    simulator.selected = true;
    return simulator;
}

// What one search reported: its return value, how many times the callback ran, and the last value
// the callback got.
struct SearchResult {
    bool returned = false;
    int calls = 0;
    bool reported = false;
};

SearchResult search(KestrelCardSerialManager& manager) {
    SearchResult result;
    result.returned = manager.searchPorts([&](bool ok) {
        ++result.calls;
        result.reported = ok;
    });
    return result;
}

engine::RefPtr<KestrelCardSerialManager> managerListing(std::vector<PortInfo> ports, bool fails = false) {
    return KestrelCardSerialManager::create(std::make_unique<FixedPortSource>(std::move(ports), fails),
                                            loopbackSettings());
}

} // namespace

TEST(Registry, StartsEmptyWithTheFirstEntryChosen) {
    auto manager = managerListing({});
    const PortListing listing = manager->getPortListing();
    EXPECT_TRUE(listing.ports.empty());
    EXPECT_EQ(listing.selectedIndex, 0);
    EXPECT_EQ(listing.chosenEntry(), nullptr);
}

// After a successful search the callback runs exactly once and reports success. Ports with no name
// or no description are left out of the list.
TEST(Registry, ListsTheSerialPortsThenTheSimulatorThenWifiWithTheFirstBoardMarked) {
    struct Case {
        const char* name;
        std::vector<PortInfo> ports;
        std::vector<PortEntry> expected;
    };
    const std::vector<Case> cases = {
        // Without a board, programs run on screen rather than go to a network address.
        {"no serial port", {}, {selectedSimulator(), kWifi}},
        {"two ports",
         {{"/dev/ttyUSB0", "Kestrel Board", PortTransport::usb},
          {"/dev/ttyACM0", "USB Serial", PortTransport::usb}},
         {serialEntry("/dev/ttyUSB0", "Kestrel Board", true), serialEntry("/dev/ttyACM0", "USB Serial"),
          kSimulator, kWifi}},
        {"ports without a description or name are left out",
         {{"/dev/ttyS0", ""},
          {"", "Nameless", PortTransport::usb},
          {"/dev/ttyUSB1", "Kestrel Board", PortTransport::usb}},
         {serialEntry("/dev/ttyUSB1", "Kestrel Board", true), kSimulator, kWifi}},
        {"only ports without a description", {{"/dev/ttyS0", ""}}, {selectedSimulator(), kWifi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = managerListing(c.ports);
        const SearchResult result = search(*manager);
        EXPECT_TRUE(result.returned);
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.reported);
        EXPECT_EQ(manager->getPortListing().ports, c.expected);
    }
}

// The list opens with the likeliest board: a USB port before a port built into the machine,
// whatever order the system lists them in. The first USB port is marked; without one, the board
// on screen is, rather than a built-in port with nothing behind it.
TEST(Registry, UsbPortsComeFirstInTheSystemsOrderThenTheOthers) {
    // Two built-in ports, one Bluetooth port and two USB ports, used in different orders by the
    // cases below.
    const PortInfo builtIn{"/dev/ttyS0", "16550A", PortTransport::native};
    const PortInfo builtIn2{"/dev/ttyS1", "16550A", PortTransport::native};
    const PortInfo bluetooth{"/dev/rfcomm0", "Phone", PortTransport::bluetooth};
    const PortInfo board{"/dev/ttyUSB0", "Kestrel Board", PortTransport::usb};
    const PortInfo adapter{"/dev/ttyACM0", "USB Serial", PortTransport::usb};
    struct Case {
        const char* name;
        std::vector<PortInfo> ports;
        std::vector<PortEntry> expected;
    };
    const std::vector<Case> cases = {
        {"a built-in port listed before a USB board",
         {builtIn, board},
         {serialEntry("/dev/ttyUSB0", "Kestrel Board", true), builtInEntry("/dev/ttyS0", "16550A"),
          kSimulator, kWifi}},
        {"USB and other ports mixed",
         {builtIn, adapter, bluetooth, builtIn2, board},
         {serialEntry("/dev/ttyACM0", "USB Serial", true), serialEntry("/dev/ttyUSB0", "Kestrel Board"),
          builtInEntry("/dev/ttyS0", "16550A"),
          serialEntry("/dev/rfcomm0", "Phone", false, PortTransport::bluetooth),
          builtInEntry("/dev/ttyS1", "16550A"), kSimulator, kWifi}},
        {"only built-in ports",
         {builtIn, builtIn2},
         {builtInEntry("/dev/ttyS0", "16550A"), builtInEntry("/dev/ttyS1", "16550A"), selectedSimulator(),
          kWifi}},
        {"a Bluetooth port and no USB port",
         {bluetooth},
         {serialEntry("/dev/rfcomm0", "Phone", false, PortTransport::bluetooth), selectedSimulator(), kWifi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = managerListing(c.ports);
        search(*manager);
        EXPECT_EQ(manager->getPortListing().ports, c.expected);
    }
}

// The source adds its ports and then reports failure. The search then returns false and reports
// false once, keeps the ports found and the simulator, and leaves Wi-Fi out.
TEST(Registry, AFailedListingKeepsWhatItFoundAndTheSimulatorWithoutWifi) {
    struct Case {
        const char* name;
        std::vector<PortInfo> foundBeforeFailure;
        std::vector<PortEntry> expected;
    };
    const std::vector<Case> cases = {
        {"nothing found", {}, {selectedSimulator()}},
        {"one port found",
         {{"/dev/ttyUSB0", "Kestrel Board", PortTransport::usb}},
         {serialEntry("/dev/ttyUSB0", "Kestrel Board", true), kSimulator}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = managerListing(c.foundBeforeFailure, /*fails=*/true);
        const SearchResult result = search(*manager);
        EXPECT_FALSE(result.returned);
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.reported);
        EXPECT_EQ(manager->getPortListing().ports, c.expected);
    }
}

TEST(Registry, ASearchAfterAChoiceKeepsThatBoardChosenWhereverItNowStands) {
    testing_support::UdpReceiver receiver;
    auto source = std::make_unique<FixedPortSource>(
        std::vector<PortInfo>{{"/dev/kestrel-missing-0", "Board A"}, {"/dev/kestrel-missing-1", "Board B"}});
    FixedPortSource* ports = source.get();
    auto manager = KestrelCardSerialManager::create(std::move(source), loopbackSettings(receiver.port()));
    search(*manager);

    // Index 3 is Wi-Fi: two boards at 0 and 1, the simulator at 2.
    manager->setSelectedIndex(3);
    bool applied = false;
    EXPECT_TRUE(manager->applySelection([&](bool ok) { applied = ok; }));
    EXPECT_TRUE(applied);
    PortListing listing = manager->getPortListing();
    ASSERT_EQ(listing.ports.size(), 4u);
    EXPECT_FALSE(listing.ports[0].selected);
    EXPECT_FALSE(listing.ports[1].selected);
    EXPECT_FALSE(listing.ports[2].selected);
    EXPECT_TRUE(listing.ports[3].selected);
    ASSERT_NE(listing.chosenEntry(), nullptr);
    EXPECT_EQ(listing.chosenEntry()->portName, "Wi-Fi");

    // A board plugged in moves the Wi-Fi entry down; it stays the one chosen.
    ports->setPorts({{"/dev/kestrel-missing-0", "Board A"},
                     {"/dev/kestrel-missing-1", "Board B"},
                     {"/dev/kestrel-missing-2", "Board C"}});
    // With three boards, Wi-Fi moves to index 4, and the choice follows it because it is tracked
    // by entry, not by position.
    search(*manager);
    listing = manager->getPortListing();
    EXPECT_EQ(listing.selectedIndex, 4);
    ASSERT_NE(listing.chosenEntry(), nullptr);
    EXPECT_EQ(listing.chosenEntry()->portName, "Wi-Fi");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(listing.ports[i].selected) << i;

    // With Wi-Fi chosen, the byte goes by UDP to the loopback receiver, which proves the moved
    // choice is the one in use.
    ASSERT_TRUE(manager->openLink());
    EXPECT_TRUE(manager->writeByte('K'));
    EXPECT_EQ(receiver.receive(1, std::chrono::seconds(2)), std::vector<std::string>{"K"});
    manager->closeLink();
}

TEST(Registry, AChosenBoardThatGoesAwayLeavesNothingChosenUntilItComesBack) {
    auto source = std::make_unique<FixedPortSource>(
        std::vector<PortInfo>{{"/dev/kestrel-missing-0", "Board A"}, {"/dev/kestrel-missing-1", "Board B"}});
    FixedPortSource* ports = source.get();
    auto manager = KestrelCardSerialManager::create(std::move(source), loopbackSettings());
    search(*manager);
    manager->setSelectedIndex(0);
    manager->applySelection({});

    // Board A unplugged: Board B now comes first, but it is not the child's board.
    ports->setPorts({{"/dev/kestrel-missing-1", "Board B"}});
    // Board A is gone, so the selected index becomes -1 and nothing is marked. The first entry is
    // not marked instead, and opening fails.
    search(*manager);
    PortListing listing = manager->getPortListing();
    EXPECT_EQ(listing.selectedIndex, -1);
    EXPECT_EQ(listing.chosenEntry(), nullptr);
    for (const PortEntry& entry : listing.ports)
        EXPECT_FALSE(entry.selected) << entry.portName;
    EXPECT_FALSE(manager->openLink());

    // Plugged back in, it is chosen again.
    ports->setPorts({{"/dev/kestrel-missing-1", "Board B"}, {"/dev/kestrel-missing-0", "Board A"}});
    // Board A is listed second now, so the choice comes back at index 1.
    search(*manager);
    listing = manager->getPortListing();
    ASSERT_NE(listing.chosenEntry(), nullptr);
    EXPECT_EQ(listing.chosenEntry()->portName, "/dev/kestrel-missing-0");
    EXPECT_EQ(listing.selectedIndex, 1);
}

// With no choice made yet, each search marks the first entry again. That is the simulator while no
// port is listed, then the USB board once one appears.
TEST(Registry, UntilTheUserChoosesEverySearchMarksTheFirstEntry) {
    auto source = std::make_unique<FixedPortSource>(std::vector<PortInfo>{});
    FixedPortSource* ports = source.get();
    auto manager = KestrelCardSerialManager::create(std::move(source), loopbackSettings());
    search(*manager);
    EXPECT_EQ(manager->getPortListing().chosenEntry()->linkKind, LinkKind::simulator);

    // A board plugged in after the first search is the likeliest one now.
    ports->setPorts({{"/dev/ttyUSB0", "Kestrel Board", PortTransport::usb}});
    search(*manager);
    const PortListing listing = manager->getPortListing();
    ASSERT_NE(listing.chosenEntry(), nullptr);
    EXPECT_EQ(listing.chosenEntry()->portName, "/dev/ttyUSB0");
}

TEST(Registry, AChoiceOutsideTheListMarksNothingAndOpensNothing) {
    auto manager = managerListing({{"/dev/ttyUSB0", "Kestrel Board"}});
    search(*manager);
    // The list holds only three entries (board, simulator, Wi-Fi), so index 5 matches none of
    // them.
    manager->setSelectedIndex(5);
    manager->applySelection({});
    const PortListing listing = manager->getPortListing();
    for (const PortEntry& entry : listing.ports)
        EXPECT_FALSE(entry.selected);
    EXPECT_EQ(listing.chosenEntry(), nullptr);
    EXPECT_FALSE(manager->openLink());
}

// The simulator opens no link and accepts no byte. The receiver getting nothing within 100 ms
// shows nothing went out over UDP either.
TEST(Registry, TheSimulatorEntryOpensNoLinkAndSendsNothing) {
    testing_support::UdpReceiver receiver;
    auto manager = KestrelCardSerialManager::create(
        std::make_unique<FixedPortSource>(std::vector<PortInfo>{}), loopbackSettings(receiver.port()));
    search(*manager);
    ASSERT_EQ(manager->getPortListing().chosenEntry()->linkKind, LinkKind::simulator);
    EXPECT_FALSE(manager->openLink()); // the editor types into the board on screen itself
    EXPECT_FALSE(manager->writeByte('x'));
    EXPECT_TRUE(receiver.receive(1, std::chrono::milliseconds(100)).empty());
}

// Both calls return true. Only the callback's argument tells the first start from a later one.
TEST(Registry, StartOnceAnswersTrueOnlyTheFirstTime) {
    auto manager = managerListing({});
    std::vector<bool> answers;
    EXPECT_TRUE(manager->startOnce([&](bool first) { answers.push_back(first); }));
    EXPECT_TRUE(manager->startOnce([&](bool first) { answers.push_back(first); }));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// `init` empties the list and resets the index to 0, even after a search and a choice.
TEST(Registry, InitForgetsTheListAndTheChoice) {
    auto manager = managerListing({{"/dev/ttyUSB0", "Kestrel Board"}});
    search(*manager);
    manager->setSelectedIndex(1);
    EXPECT_TRUE(manager->init());
    const PortListing listing = manager->getPortListing();
    EXPECT_TRUE(listing.ports.empty());
    EXPECT_EQ(listing.selectedIndex, 0);
}

TEST(Registry, CloseLinkAnswersTrueWithOrWithoutACallback) {
    auto manager = managerListing({});
    int calls = 0;
    // A callback that got false would add 100, so `calls == 1` proves it ran once and got true.
    EXPECT_TRUE(manager->closeLink([&](bool ok) { calls += ok ? 1 : 100; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(manager->closeLink());
    EXPECT_FALSE(manager->writeByte('x')); // nothing open
}

// Read only: nothing is ever sent to the product's address from a test.
TEST(Registry, TheProductSendsToTheWifiModuleFromPort20002) {
    // Only the product singleton's configured address and the `LinkSettings` defaults are read. No
    // socket is opened or written to.
    const sockaddr_in destination = KestrelCardSerialManager::getInstance()->getUdpDestination();
    char text[INET_ADDRSTRLEN] = {};
    ASSERT_NE(inet_ntop(AF_INET, &destination.sin_addr, text, sizeof text), nullptr);
    EXPECT_EQ(destination.sin_family, AF_INET);
    EXPECT_STREQ(text, "192.168.20.1");
    EXPECT_EQ(ntohs(destination.sin_port), 20001);
    EXPECT_EQ(LinkSettings{}.udpLocalAddress, "0.0.0.0");
    EXPECT_EQ(LinkSettings{}.udpLocalPort, 20002);
}

// The system's own listing: whatever this machine has, each entry names its device.
TEST(Registry, TheSystemListingGivesDevicePaths) {
#ifdef _WIN32
    const std::string devicePrefix = "COM";
#else
    const std::string devicePrefix = "/dev/";
#endif
    // Runs the real system listing, so the ports found depend on the machine. Only the path prefix
    // and the transport of well-known device names are checked.
    SystemPortSource source;
    std::vector<PortInfo> ports;
    ASSERT_TRUE(source.listPorts(ports));
    for (const PortInfo& port : ports) {
        EXPECT_TRUE(port.portName.starts_with(devicePrefix)) << port.portName;
        // USB ports are named after their driver, built-in ones after the machine's UARTs.
        if (port.portName.starts_with("/dev/ttyUSB") || port.portName.starts_with("/dev/ttyACM")) {
            EXPECT_EQ(port.transport, PortTransport::usb) << port.portName;
        }
        if (port.portName.starts_with("/dev/ttyS")) {
            EXPECT_EQ(port.transport, PortTransport::native) << port.portName;
        }
    }
}

namespace {

// Lists one or three ports in turn, slowly, and notes how many listings overlap.
class SlowAlternatingSource : public PortSource {
  public:
    // Counts how many listings run at once, and keeps the highest such count in `maxActive_`.
    bool listPorts(std::vector<PortInfo>& out) override {
        const int running = active_.fetch_add(1) + 1;
        int seen = maxActive_.load();
        // `compare_exchange_weak` reloads `seen` when it fails, so the loop ends once `maxActive_`
        // is at least `running`.
        while (running > seen && !maxActive_.compare_exchange_weak(seen, running)) {
        }
        out.push_back({"/dev/ttyUSB0", "Board A", PortTransport::usb});
        // Even-numbered calls add two more ports. With the simulator and Wi-Fi, the lists then
        // alternate between 5 and 3 entries.
        if (calls_.fetch_add(1) % 2 == 0) {
            out.push_back({"/dev/ttyUSB1", "Board B", PortTransport::usb});
            out.push_back({"/dev/ttyUSB2", "Board C", PortTransport::usb});
        }
        // The pause keeps each listing open long enough that searches running in parallel would
        // overlap and be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        active_.fetch_sub(1);
        return true;
    }
    int maxActive() const { return maxActive_.load(); }

  private:
    std::atomic<int> active_{0};
    std::atomic<int> maxActive_{0};
    std::atomic<int> calls_{0};
};

} // namespace

TEST(Registry, SearchesRunOneAtATimeAndReadersSeeWholeLists) {
    // A raw pointer is kept for reading `maxActive` after ownership passes to the manager. The
    // manager outlives every use of it.
    auto* source = new SlowAlternatingSource();
    auto manager = KestrelCardSerialManager::create(std::unique_ptr<PortSource>(source), loopbackSettings());

    std::atomic<bool> searching{true};
    std::vector<std::thread> searchers;
    // Three threads each search and apply 15 times, so up to three searches could run at once if
    // the manager did not serialise them.
    for (int t = 0; t < 3; ++t)
        searchers.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                manager->searchPorts({});
                manager->applySelection({});
            }
        });

    // The main thread's view: either the short or the long list, whole, Wi-Fi last, one mark.
    int torn = 0;
    int reads = 0;
    std::thread reader([&] {
        while (searching.load()) {
            const PortListing listing = manager->getPortListing();
            ++reads;
            if (listing.ports.empty()) continue;
            int marks = 0;
            for (const PortEntry& entry : listing.ports)
                marks += entry.selected ? 1 : 0;
            const size_t size = listing.ports.size();
            // A whole listing has 3 or 5 entries, Wi-Fi last, and exactly one mark, on the first
            // entry, since no choice was ever made. Anything else counts as torn.
            if ((size != 3 && size != 5) || listing.ports.back().portName != "Wi-Fi" || marks != 1 ||
                !listing.ports.front().selected)
                ++torn;
        }
    });
    for (std::thread& searcher : searchers)
        searcher.join();
    searching = false;
    reader.join();

    // A peak of 1 means no two listings ever overlapped.
    EXPECT_EQ(source->maxActive(), 1);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
}
