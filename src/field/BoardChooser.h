#pragma once

#include "engine/EventListener.h"
#include "engine/Types.h"
#include "engine/Vector.h"

#include <functional>

namespace engine {
class Label;
class Layer;
class Node;
class Sprite;
} // namespace engine

class KestrelCardSerialManager;
class WorkerLifeline;

// The board selector on the settings bar: the box naming the chosen board, the reload button, the
// list of boards found, and the workers that search and choose.
class BoardChooser {
  public:
    // The board registry of editors from now on; it must outlive their workers. Null puts back the
    // system's. Tests offer their own ports through it.
    static void setBoardRegistry(KestrelCardSerialManager* registry);
    static KestrelCardSerialManager* boardRegistry();

    // Built onto `bar`; the list opens over `host`. Workers post back through `lifeline`.
    BoardChooser(engine::Node& host, engine::Layer* bar, WorkerLifeline& lifeline,
                 const engine::Size& designSize, float paletteWidth, float barHeight);
    BoardChooser(const BoardChooser&) = delete;
    BoardChooser& operator=(const BoardChooser&) = delete;

    // The box's and the reload button's touches; after the bar's own panels are in place.
    void listen();
    void startPortStartup();
    void startPortScan();
    void startPortConnect();
    void refreshPortLabel();
    void openPortPanel();
    void closePortPanelLater();
    void closePortPanel();

    engine::Sprite* portIcon = nullptr;
    engine::Sprite* portBox = nullptr;
    engine::Label* portLabel = nullptr;
    engine::Sprite* reloadButton = nullptr;
    engine::Layer* portPanel = nullptr;
    engine::Vector<engine::EventListener*> portPanelListeners;

  private:
    engine::Node& host_;
    WorkerLifeline& lifeline_;
    engine::Size designSize_;
};
