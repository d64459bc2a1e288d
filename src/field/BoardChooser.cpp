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

#include <string>

using namespace engine;

namespace {

constexpr Color4B kThemeBlue{105, 208, 238, 255};

KestrelCardSerialManager* registryOverride = nullptr;

std::string entryText(const PortEntry& entry) {
    const LanguageManager* language = LanguageManager::getInstance();
    const std::string mark = entry.selected ? language->getText("● ", "* ") : "  ";
    // The board on screen has no device to name.
    if (entry.linkKind == LinkKind::simulator) return mark + language->getText("シミュレーター", "Simulator");
    return mark + entry.portName + " [ " + entry.description + " ]";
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
    portLabel =
        Label::createWithSystemFont("Search ...", "Helvetica", 12, Size(boxSize.width - 20, boxSize.height),
                                    TextHAlignment::LEFT, TextVAlignment::CENTER);
    portLabel->setColor(Color3B(30, 30, 30));
    portLabel->setAnchorPoint(Vec2(0, 0.5f));
    portLabel->setPosition(port->getPositionX() + portSize.width / 2 + 20, port->getPositionY());
    bar->addChild(portLabel);
    reloadButton = Sprite::create("res/r_reload.png");
    reloadButton->setPosition(portBox->getPositionX() + boxSize.width / 2, port->getPositionY());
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
    // The board on screen has an icon of its own; every other entry the port's.
    const auto showIcon = [this](bool onScreen) {
        if (portIcon) portIcon->setTexture(onScreen ? "res/r_port_sim.png" : "res/r_port.png");
    };
    if (listing.ports.empty()) {
        portLabel->setString("Not Found ...");
        showIcon(false);
        return;
    }
    // A search that found fewer boards than before leaves the choice past the end of the list.
    // Nothing is chosen for the user, whose next run would go to another board: the box asks, and
    // run and stop open this bar until a board is chosen from the list.
    if (listing.selectedIndex < 0 || listing.selectedIndex >= static_cast<int>(listing.ports.size())) {
        portLabel->setString(
            LanguageManager::getInstance()->getText("ボードをえらんでください", "Choose a board ..."));
        showIcon(false);
        return;
    }
    const PortEntry& entry = listing.ports[static_cast<size_t>(listing.selectedIndex)];
    portLabel->setString(entryText(entry));
    showIcon(entry.linkKind == LinkKind::simulator);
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
    const float labelX = worldPosition(portLabel).x;

    auto* panel = Layer::create();
    panel->setCascadeOpacityEnabled(true);
    const Size visible = Director::getInstance()->getVisibleSize();
    panel->addChild(LayerColor::create(Color4B(127, 127, 127, 127), visible.width, visible.height));

    const float top = by + bh / 2;
    float y = top + 5;
    for (size_t i = 0; i < listing.ports.size(); ++i) {
        if (i > 0) {
            auto* separator = LayerColor::create(Color4B(217, 224, 225, 127), bw, 2);
            separator->setPosition(bx - bw / 2, y);
            panel->addChild(separator);
            y += 2;
        }
        auto* background = LayerColor::create(Color4B(255, 255, 255, 196), bw, bh);
        background->setPosition(bx - bw / 2, y);
        panel->addChild(background);

        auto* label =
            Label::createWithSystemFont(entryText(listing.ports[i]), "Helvetica", 12, Size(bw - 20, bh),
                                        TextHAlignment::LEFT, TextVAlignment::CENTER);
        label->setColor(Color3B(30, 30, 30));
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setTag(static_cast<int>(i));
        label->setPosition(labelX, y + bh / 2);
        panel->addChild(label);
        y += bh;

        auto* row = EventListenerTouchOneByOne::create();
        row->setSwallowTouches(true);
        row->onTouchBegan = [label](Touch* touch, Event*) {
            if (!worldRect(label).containsPoint(touch->getLocation())) return false;
            label->setOpacity(128);
            return true;
        };
        row->onTouchEnded = [this, label](Touch* touch, Event*) {
            label->setOpacity(255);
            if (!worldRect(label).containsPoint(touch->getLocation())) return;
            boardRegistry()->setSelectedIndex(label->getTag());
            startPortConnect();
            closePortPanelLater();
        };
        host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(row, label);
        portPanelListeners.pushBack(row);
    }

    const float frameHeight = y - (top + 5) + 10;
    const struct {
        float x, y, w, h;
    } frame[] = {
        {bx - bw / 2 - 5, top, bw + 10, 5},
        {bx - bw / 2 - 5, y, bw + 10, 5},
        {bx - bw / 2 - 5, top, 5, frameHeight},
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
