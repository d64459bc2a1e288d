// The board selector of the settings bar: the box naming the chosen board, the list of boards
// found, and the workers that search and choose.
#include "field/BoardChooser.h"

#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/EditorButton.h"
#include "field/WorkerLifeline.h"
#include "link/KestrelCardSerialManager.h"
#include "locale/LanguageManager.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr const char* kPortIcon = "res/r_port.png";
constexpr const char* kSimulatorIcon = "res/r_port_sim.png";
constexpr const char* kWifiIcon = "res/r_port_wifi.png";
// The chosen board's mark in the list: a picture, the same in every language.
constexpr const char* kChosenMark = "res/r_port_chosen.png";
constexpr float kNameSize = 14;
constexpr float kNoteSize = 11;
constexpr float kSmallestNameSize = 10;
// In a row of the list: the icon, then the name; the mark at the right end.
constexpr float kRowIconScale = 0.8f;
constexpr float kRowInset = 8;
constexpr float kRowNameLeft = 48;
constexpr float kRowMarkRoom = 40;
// The reload button stands this far right of the box.
constexpr float kReloadGap = 8;

KestrelCardSerialManager* registryOverride = nullptr;

// A port as people call it, without the system's folder: "ttyUSB0", "COM3".
std::string shortPortName(const std::string& port) {
    return port.starts_with("/dev/") ? port.substr(5) : port;
}

// What an entry is called in the box and the list, what is said under its name in the list, and
// its icon: names a child and a teacher know rather than the system's.
struct Naming {
    std::string name;
    std::string note;
    const char* icon = kPortIcon;
};

Naming namingOf(const PortEntry& entry) {
    const LanguageManager* language = LanguageManager::getInstance();
    switch (entry.linkKind) {
    case LinkKind::simulator:
        return {language->getText("シミュレーター", "Simulator"), "", kSimulatorIcon};
    case LinkKind::udp:
        return {language->getText("Wi-Fiの ボード", "Wi-Fi board"), "", kWifiIcon};
    case LinkKind::serial:
        break;
    }
    const std::string port = " (" + shortPortName(entry.portName) + ")";
    switch (entry.transport) {
    case PortTransport::usb:
        return {language->getText("USBの ボード", "USB board") + port, "", kPortIcon};
    case PortTransport::bluetooth:
        return {language->getText("Bluetoothの ボード", "Bluetooth board") + port, "", kPortIcon};
    case PortTransport::native:
        break;
    }
    // A port built into the computer rarely has a board behind it; a teacher should see so.
    return {language->getText("パソコンの ポート", "Built-in port") + port,
            language->getText("ボードでは ないかも", "probably not a board"), kPortIcon};
}

// The list's order, nearest the box first: boards on USB (and Bluetooth), the board on screen, the
// Wi-Fi board, then the ports built into the computer.
int listRank(const PortEntry& entry) {
    switch (entry.linkKind) {
    case LinkKind::simulator:
        return 1;
    case LinkKind::udp:
        return 2;
    case LinkKind::serial:
        break;
    }
    return entry.transport == PortTransport::native ? 3 : 0;
}

// A label of one line, made smaller until it fits `width`.
Label* fittedLabel(const std::string& text, float size, float width) {
    Label* label = Label::createWithSystemFont(text, "Helvetica", size);
    while (label->getContentSize().width > width && size > kSmallestNameSize) {
        size -= 1;
        label->setSystemFontSize(size);
    }
    return label;
}

} // namespace

void BoardChooser::setBoardRegistry(KestrelCardSerialManager* registry) {
    registryOverride = registry;
}

KestrelCardSerialManager* BoardChooser::boardRegistry() {
    return registryOverride ? registryOverride : KestrelCardSerialManager::getInstance();
}

BoardChooser::BoardChooser(Node& host, Layer* bar, WorkerLifeline& lifeline, const Size& designSize,
                           float paletteWidth, float barHeight)
    : host_(host), lifeline_(lifeline), designSize_(designSize) {
    auto* port = Sprite::create("res/r_port.png");
    portIcon = port;
    const Size portSize = port->getContentSize();
    port->setPosition(paletteWidth + 5 + portSize.width / 2, barHeight / 2 + 13);
    bar->addChild(port);
    portBox = Sprite::create("res/r_port_input.png");
    const Size boxSize = portBox->getContentSize();
    portBox->setPosition(port->getPositionX() + portSize.width / 2 + 10 + boxSize.width / 2,
                         port->getPositionY());
    bar->addChild(portBox);
    portLabel = Label::createWithSystemFont("Search ...", "Helvetica", kNameSize,
                                            Size(boxSize.width - 20, boxSize.height), TextHAlignment::LEFT,
                                            TextVAlignment::CENTER);
    portLabel->setColor(theme::kInk);
    portLabel->setAnchorPoint(Vec2(0, 0.5f));
    portLabel->setPosition(port->getPositionX() + portSize.width / 2 + 20, port->getPositionY());
    bar->addChild(portLabel);
    reloadButton = Sprite::create("res/r_reload.png");
    // Beside the box, not over its end.
    reloadButton->setPosition(portBox->getPositionX() + boxSize.width / 2 + kReloadGap +
                                  reloadButton->getContentSize().width / 2,
                              port->getPositionY());
    reloadButton->runAction(RepeatForever::create(RotateBy::create(0.1f, 45)));
    bar->addChild(reloadButton);
}

void BoardChooser::listen() {
    EditorButton::listen(
        reloadButton, [this] { startPortScan(); }, EditorButton::Area::fingertip);
    EditorButton::listen(portBox, [this] { openPortPanel(); });
}

void BoardChooser::startPortStartup() {
    auto ticket = lifeline_.issue();
    KestrelCardSerialManager* registry = boardRegistry();
    WorkerLifeline::launch([this, ticket, registry] {
        registry->startOnce([this, &ticket](bool first) {
            if (first) {
                WorkerLifeline::post(ticket, [this] { startPortScan(); });
            } else {
                WorkerLifeline::post(ticket, [this] { refreshPortLabel(); });
            }
        });
    });
}

void BoardChooser::startPortScan() {
    auto ticket = lifeline_.issue();
    KestrelCardSerialManager* registry = boardRegistry();
    WorkerLifeline::launch([this, ticket, registry] {
        // The registry runs one search at a time; a trigger during a search waits for it.
        const bool complete = registry->searchPorts(
            [this, &ticket](bool) { WorkerLifeline::post(ticket, [this] { refreshPortLabel(); }); });
        if (complete) WorkerLifeline::post(ticket, [this] { refreshPortLabel(); });
    });
}

void BoardChooser::startPortConnect() {
    auto ticket = lifeline_.issue();
    KestrelCardSerialManager* registry = boardRegistry();
    WorkerLifeline::launch([this, ticket, registry] {
        const bool applied = registry->applySelection(
            [this, &ticket](bool) { WorkerLifeline::post(ticket, [this] { refreshPortLabel(); }); });
        if (applied) WorkerLifeline::post(ticket, [this] { refreshPortLabel(); });
    });
}

void BoardChooser::refreshPortLabel() {
    if (!portLabel || !reloadButton) return;
    const PortListing listing = boardRegistry()->getPortListing();
    reloadButton->stopAllActions();
    const auto showIcon = [this](const char* icon) {
        if (portIcon) portIcon->setTexture(icon);
    };
    if (listing.ports.empty()) {
        portLabel->setString("Not Found ...");
        showIcon(kPortIcon);
        return;
    }
    // A search that found fewer boards than before leaves the choice past the end of the list.
    // Nothing is chosen for the user, whose next run would go to another board: the box asks, and
    // run and stop open this bar until a board is chosen from the list.
    if (listing.selectedIndex < 0 || listing.selectedIndex >= static_cast<int>(listing.ports.size())) {
        portLabel->setString(
            LanguageManager::getInstance()->getText("ボードをえらんでください", "Choose a board ..."));
        showIcon(kPortIcon);
        return;
    }
    const Naming naming = namingOf(listing.ports[static_cast<size_t>(listing.selectedIndex)]);
    portLabel->setString(naming.name);
    showIcon(naming.icon);
}

void BoardChooser::openPortPanel() {
    if (portPanel || !portBox || !portLabel) return;
    const PortListing listing = boardRegistry()->getPortListing();
    if (listing.ports.empty()) return;

    const Vec2 box = worldPosition(portBox);
    const Size boxSize = portBox->getContentSize();
    const float bx = box.x;
    const float by = box.y;
    const float bw = boxSize.width;
    const float bh = boxSize.height;

    auto* panel = Layer::create();
    panel->setCascadeOpacityEnabled(true);
    const Size visible = Director::getInstance()->getVisibleSize();
    panel->addChild(LayerColor::create(Color4B(127, 127, 127, 127), visible.width, visible.height));

    std::vector<int> order(listing.ports.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&listing](int a, int b) {
        return listRank(listing.ports[static_cast<size_t>(a)]) <
               listRank(listing.ports[static_cast<size_t>(b)]);
    });

    const float top = by + bh / 2;
    const float left = bx - bw / 2;
    float y = top + 5;
    for (size_t k = 0; k < order.size(); ++k) {
        const int index = order[k];
        const PortEntry& entry = listing.ports[static_cast<size_t>(index)];
        const Naming naming = namingOf(entry);
        if (k > 0) {
            auto* separator = LayerColor::create(Color4B(217, 224, 225, 255), bw, 2);
            separator->setPosition(left, y);
            panel->addChild(separator);
            y += 2;
        }
        // Opaque: nothing of the editor shows through a row.
        auto* background = LayerColor::create(theme::opaque(theme::kPaper), bw, bh);
        background->setPosition(left, y);
        panel->addChild(background);

        const float middle = y + bh / 2;
        if (auto* icon = Sprite::create(naming.icon)) {
            icon->setScale(kRowIconScale);
            icon->setPosition(left + kRowInset + icon->getContentSize().width * kRowIconScale / 2, middle);
            panel->addChild(icon);
        }
        auto* label = fittedLabel(naming.name, kNameSize, bw - kRowNameLeft - kRowMarkRoom);
        label->setColor(theme::kInk);
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setTag(index);
        label->setPosition(left + kRowNameLeft, naming.note.empty() ? middle : middle + 7);
        panel->addChild(label);
        if (!naming.note.empty()) {
            auto* note = fittedLabel(naming.note, kNoteSize, bw - kRowNameLeft - kRowMarkRoom);
            note->setColor(theme::kQuietInk);
            note->setAnchorPoint(Vec2(0, 0.5f));
            note->setTag(-1);
            note->setPosition(left + kRowNameLeft, middle - 9);
            panel->addChild(note);
        }
        if (entry.selected) {
            if (auto* mark = Sprite::create(kChosenMark)) {
                mark->setPosition(left + bw - kRowInset - mark->getContentSize().width / 2, middle);
                panel->addChild(mark);
            }
        }
        y += bh;

        // The whole row takes the finger; its name dims while pressed.
        auto* row = EventListenerTouchOneByOne::create();
        row->setSwallowTouches(true);
        row->onTouchBegan = [background, label](Touch* touch, Event*) {
            if (!worldRect(background).containsPoint(touch->getLocation())) return false;
            label->setOpacity(128);
            return true;
        };
        row->onTouchEnded = [this, background, label](Touch* touch, Event*) {
            label->setOpacity(255);
            if (!worldRect(background).containsPoint(touch->getLocation())) return;
            boardRegistry()->setSelectedIndex(label->getTag());
            startPortConnect();
            closePortPanelLater();
        };
        host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(row, background);
        portPanelListeners.pushBack(row);
    }

    const float frameHeight = y - (top + 5) + 10;
    const struct {
        float x, y, w, h;
    } frame[] = {
        {left - 5, top, bw + 10, 5},
        {left - 5, y, bw + 10, 5},
        {left - 5, top, 5, frameHeight},
        {bx + bw / 2, top, 5, frameHeight},
    };
    for (const auto& side : frame) {
        auto* bar = LayerColor::create(kThemeBlue, side.w, side.h);
        bar->setPosition(side.x, side.y);
        panel->addChild(bar);
    }

    host_.addChild(panel);
    portPanel = panel;
    panel->setOpacity(0);
    panel->runAction(FadeIn::create(0.1f));

    auto* dimmer = EventListenerTouchOneByOne::create();
    dimmer->setSwallowTouches(true);
    dimmer->onTouchBegan = [panel](Touch* touch, Event*) {
        return worldRect(panel).containsPoint(touch->getLocation());
    };
    dimmer->onTouchEnded = [this, panel](Touch* touch, Event*) {
        if (worldRect(panel).containsPoint(touch->getLocation())) closePortPanelLater();
    };
    host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(dimmer, panel);
}

void BoardChooser::closePortPanelLater() {
    host_.runAction(CallFunc::create([this] { closePortPanel(); }));
}

void BoardChooser::closePortPanel() {
    if (portPanel) {
        host_.getEventDispatcher()->removeEventListenersForTarget(portPanel);
        portPanel->runAction(Sequence::create(FadeOut::create(0.1f), RemoveSelf::create()));
    }
    for (EventListener* listener : portPanelListeners)
        host_.getEventDispatcher()->removeEventListener(listener);
    portPanelListeners.clear();
    portPanel = nullptr;
}
