#pragma once

#include "engine/Types.h"
#include "link/LinkKind.h"

#include <atomic>
#include <functional>
#include <optional>

namespace engine {
class Label;
class LayerColor;
class Node;
class Sprite;
} // namespace engine

class CardField;
class CardSprite;
class FieldSimulator;
class WorkerLifeline;
struct KestrelAppsError;

// Play and stop at the right of the editor, and what they start: the transfer of the program (or
// of the stop sequence) to the chosen board on a worker thread, under overlays that cover the
// editor meanwhile; or the board on screen, which takes the program at once.
class RunControls {
  public:
    RunControls(engine::Node& host, const CardField& program, FieldSimulator& simulator,
                WorkerLifeline& lifeline, const engine::Size& designSize);
    RunControls(const RunControls&) = delete;
    RunControls& operator=(const RunControls&) = delete;

    // The buttons' touches; after the panel behind them takes its own.
    void listen();
    void runProgram();
    void stopProgram();
    void showLoadingOverlay();
    void removeLoadingOverlay();
    void showSendingOverlay();
    void appendConsoleChar(char c);
    void finishSendingOverlay();
    // The transfer has ended and its console waits for a tap.
    bool isTransferFinished() const;
    void closeSendingOverlay();
    void showTransferError(const KestrelAppsError& error);

    // Play pressed: true when the program must not run; whoever answers says why.
    std::function<bool()> refusesRun;
    // Play pressed: before the run starts (a picture of the field is taken).
    std::function<void()> beforeRun;
    // No board chosen, or a transfer asks for it: the board selector is shown.
    std::function<void()> showBoards;
    // A transfer asks for the boards to be searched again.
    std::function<void()> searchBoards;

    engine::Sprite* player = nullptr;
    CardSprite* playButton = nullptr;
    engine::Sprite* stopButton = nullptr;
    engine::LayerColor* loadingOverlay = nullptr;
    engine::LayerColor* sendingOverlay = nullptr;
    engine::Sprite* sendingSpinner = nullptr;
    engine::Label* consoleLabel = nullptr;
    engine::Sprite* overlayStopButton = nullptr;
    std::atomic<bool> cancelRequested{false};

  private:
    // The kind of link of the chosen board; with none chosen, the board list is shown instead.
    std::optional<LinkKind> chosenLink();

    engine::Node& host_;
    const CardField& program_;
    FieldSimulator& simulator_;
    WorkerLifeline& lifeline_;
    engine::Size designSize_;
};
