#include "link/KestrelCardSerialManager.h"

#include "engine/MessageBox.h"
#include "link/SystemPortSource.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

const char* const kSimulatorPortName = "Simulator";
const char* const kWifiPortName = "Wi-Fi";
const char* const kWifiDescription = "UDP";
const char* const kPortConflictTitle = "ポート番号の競合";
const char* const kPortConflictPattern =
    "使用するポート番号が競合しています。%d番のポートを使用しているアプリケーションを終了し、"
    "KestrelAppsを再起動してください。";

// Takes over the creator's reference, so that the pointer is the only owner.
template <typename T> engine::RefPtr<T> adopt(T* object) {
    engine::RefPtr<T> owner(object);
    object->release();
    return owner;
}

bool makeAddress(const std::string& address, std::uint16_t port, sockaddr_in& out) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &result.sin_addr) != 1) return false;
    out = result;
    return true;
}

std::string portConflictMessage(int port) {
    std::string text = kPortConflictPattern;
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(port));
    return text;
}

// Lower first: the list opens with the likeliest board, which the search marks. Boards reach
// the computer over USB; a port built into the machine rarely has one behind it.
int likelihoodRank(const PortInfo& port) {
    return port.transport == PortTransport::usb ? 0 : 1;
}

// The ports by likelihood, each group in the system's order.
void orderByLikelihood(std::vector<PortInfo>& ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return likelihoodRank(a) < likelihoodRank(b);
    });
}

PortEntry copyOf(const KestrelCardSerialData& data) {
    return {data.portName, data.description, data.linkKind, data.selected, data.transport};
}

} // namespace

KestrelCardSerialManager* KestrelCardSerialManager::getInstance() {
    // Lives until the process ends.
    static KestrelCardSerialManager* const instance = [] {
        auto* manager = new KestrelCardSerialManager(std::make_unique<SystemPortSource>(), LinkSettings{});
        manager->init();
        return manager;
    }();
    return instance;
}

engine::RefPtr<KestrelCardSerialManager> KestrelCardSerialManager::create(std::unique_ptr<PortSource> source,
                                                                          LinkSettings settings) {
    auto manager = adopt(new KestrelCardSerialManager(std::move(source), std::move(settings)));
    if (!manager->init()) return nullptr;
    return manager;
}

KestrelCardSerialManager::KestrelCardSerialManager(std::unique_ptr<PortSource> source, LinkSettings settings)
    : source_(std::move(source)), settings_(std::move(settings)), udpLink_(settings_.udpRetryTimeout),
      serialLink_(settings_.serialWriteTimeout) {}

KestrelCardSerialManager::~KestrelCardSerialManager() = default;

bool KestrelCardSerialManager::init() {
    sockaddr_in destination{};
    if (!makeAddress(settings_.udpDestinationAddress, settings_.udpDestinationPort, destination))
        return false;
    const std::lock_guard lock(listMutex_);
    selectedIndex = 0;
    userChoice_.reset();
    ports.clear();
    udpDestination = destination;
    return true;
}

bool KestrelCardSerialManager::startOnce(const Callback& done) {
    const bool first = !started_.exchange(true);
    if (done) done(first);
    return true;
}

bool KestrelCardSerialManager::searchPorts(const Callback& done) {
    bool complete = false;
    {
        const std::lock_guard search(searchMutex_);
        std::vector<PortInfo> found;
        complete = source_ && source_->listPorts(found);
        orderByLikelihood(found);

        std::vector<engine::RefPtr<KestrelCardSerialData>> fresh;
        const auto append = [&fresh](const std::string& name, const std::string& description, LinkKind kind,
                                     PortTransport transport = PortTransport::native) {
            auto entry = adopt(new KestrelCardSerialData());
            entry->init();
            entry->portName = name;
            entry->description = description;
            entry->linkKind = kind;
            entry->transport = transport;
            fresh.push_back(entry);
        };
        // A port the system gives no description has no entry. Boards come over USB: the first
        // USB port is the likeliest board, and without one the board on screen is, rather than a
        // port built into the machine with nothing behind it.
        int likeliest = -1;
        for (const PortInfo& port : found) {
            if (port.portName.empty() || port.description.empty()) continue;
            if (likeliest < 0 && port.transport == PortTransport::usb)
                likeliest = static_cast<int>(fresh.size());
            append(port.portName, port.description, LinkKind::serial, port.transport);
        }
        if (likeliest < 0) likeliest = static_cast<int>(fresh.size());
        // The board on screen needs no device, so it is there whatever the listing found; it comes
        // before the Wi-Fi entry, so that without a serial port programs run on screen rather
        // than go to a network address. A failed listing keeps what it found, without Wi-Fi.
        append(kSimulatorPortName, "", LinkKind::simulator);
        if (complete) append(kWifiPortName, kWifiDescription, LinkKind::udp);

        const std::lock_guard lock(listMutex_);
        ports.swap(fresh);
        if (!userChoice_) {
            selectedIndex = likeliest;
        } else {
            const auto same = std::find_if(ports.begin(), ports.end(), [this](const auto& entry) {
                return entry->portName == userChoice_->portName && entry->linkKind == userChoice_->linkKind;
            });
            selectedIndex = same == ports.end() ? -1 : static_cast<int>(same - ports.begin());
        }
        for (size_t i = 0; i < ports.size(); ++i)
            ports[i]->selected = static_cast<int>(i) == selectedIndex;
    }
    if (done) done(complete);
    return complete;
}

bool KestrelCardSerialManager::applySelection(const Callback& done) {
    {
        const std::lock_guard lock(listMutex_);
        for (size_t i = 0; i < ports.size(); ++i)
            ports[i]->selected = static_cast<int>(i) == selectedIndex;
        if (selectedIndex >= 0 && selectedIndex < static_cast<int>(ports.size()))
            userChoice_ = copyOf(*ports[static_cast<size_t>(selectedIndex)]);
    }
    if (done) done(true);
    return true;
}

bool KestrelCardSerialManager::openLink() {
    bool exists = false;
    PortEntry chosen;
    sockaddr_in destination{};
    {
        const std::lock_guard lock(listMutex_);
        if (selectedIndex >= 0 && selectedIndex < static_cast<int>(ports.size())) {
            chosen = copyOf(*ports[static_cast<size_t>(selectedIndex)]);
            exists = true;
        }
        destination = udpDestination;
    }

    bool portTaken = false;
    {
        const std::lock_guard link(linkMutex_);
        closeLinkLocked();
        if (!exists) return false;
        if (chosen.linkKind == LinkKind::serial) return serialLink_.open(chosen.portName);
        // The editor types into the board on screen itself (SimulatorLink); there is nothing to open.
        if (chosen.linkKind != LinkKind::udp) return false;

        sockaddr_in local{};
        if (!makeAddress(settings_.udpLocalAddress, settings_.udpLocalPort, local)) return false;
        const UdpLink::OpenResult result = udpLink_.open(local);
        if (result == UdpLink::OpenResult::opened) {
            openDestination_ = destination;
            return true;
        }
        portTaken = result == UdpLink::OpenResult::bindFailed;
    }
    // Shown without holding the link: the box waits for the user.
    if (portTaken) engine::MessageBox(portConflictMessage(settings_.udpLocalPort), kPortConflictTitle);
    return false;
}

bool KestrelCardSerialManager::writeByte(unsigned char byte) {
    const std::lock_guard link(linkMutex_);
    if (serialLink_.isOpen()) return serialLink_.writeByte(byte);
    if (udpLink_.isOpen()) return udpLink_.writeByte(byte, openDestination_);
    return false;
}

void KestrelCardSerialManager::cancelWrites() {
    serialLink_.cancelWrites();
    udpLink_.cancelWrites();
}

bool KestrelCardSerialManager::closeLink(const Callback& done) {
    {
        const std::lock_guard link(linkMutex_);
        closeLinkLocked();
    }
    if (done) done(true);
    return true;
}

void KestrelCardSerialManager::closeLinkLocked() {
    udpLink_.close();
    serialLink_.close();
}

PortListing KestrelCardSerialManager::getPortListing() const {
    const std::lock_guard lock(listMutex_);
    PortListing listing;
    listing.selectedIndex = selectedIndex;
    listing.ports.reserve(ports.size());
    for (const auto& entry : ports)
        listing.ports.push_back(copyOf(*entry));
    return listing;
}

int KestrelCardSerialManager::getSelectedIndex() const {
    const std::lock_guard lock(listMutex_);
    return selectedIndex;
}

void KestrelCardSerialManager::setSelectedIndex(int index) {
    const std::lock_guard lock(listMutex_);
    selectedIndex = index;
}

sockaddr_in KestrelCardSerialManager::getUdpDestination() const {
    const std::lock_guard lock(listMutex_);
    return udpDestination;
}
