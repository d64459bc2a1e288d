/*
 * Queues text for the chosen board and types it through one worker per queue. begin gives the
 * lifeline a callback that cancels the registry's writes, takes a new ticket and a fresh queue,
 * and queues the break code, the stop code and then the text. push appends under the queue's mutex
 * and starts a worker only when none is typing. The worker holds the link lock and feeds a
 * Transfer from QueuedChunks until the queue is empty. On a failure the queue is emptied, and any
 * error other than cancellation goes to `failed`.
 */
#include "field/DirectTyping.h"

#include "cards/DeviceManager.h"
#include "field/BoardChooser.h"
#include "field/LinkInUse.h"
#include "link/KestrelAppsError.h"
#include "link/KestrelCardSerialManager.h"
#include "link/Transfer.h"

#include <optional>
#include <utility>

namespace {

// Takes the queue's chunks until it is empty; then the next push starts a worker of its own.
template <typename Queue> class QueuedChunks : public ChunkSource {
  public:
    explicit QueuedChunks(Queue& queue) : queue_(queue) {}
    void reset() override {}
    std::optional<TextChunk> next() override {
        const std::lock_guard lock(queue_.mutex);
        if (queue_.chunks.empty()) {
            // The emptiness check and this flag share one lock. A push that comes after sees
            // typing false and starts a worker of its own, so no chunk is left waiting.
            queue_.typing = false;
            return std::nullopt;
        }
        TextChunk chunk = std::move(queue_.chunks.front());
        queue_.chunks.pop_front();
        return chunk;
    }

  private:
    Queue& queue_;
};

} // namespace

DirectTyping::DirectTyping(WorkerLifeline& lifeline) : lifeline_(lifeline) {}

void DirectTyping::begin(const std::string& text) {
    KestrelCardSerialManager* registry = BoardChooser::boardRegistry();
    ticket_ = lifeline_.issueTransfer([registry] { registry->cancelWrites(); });
    // The earlier worker holds its own shared copy of the old queue, so its leftovers never mix
    // with this series.
    queue_ = std::make_shared<Queue>();
    const DeviceManager* device = DeviceManager::getInstance();
    const CardCode breakCode = device->getBreakCode();
    push({breakCode.text, breakCode.delayMs, false});
    push({device->getStopCode().text, device->getDefaultDelay(), false});
    add(text);
}

void DirectTyping::add(const std::string& text) {
    // Once the ticket is cancelled, by a run or a stop, further text is dropped until the next
    // begin.
    if (!isOpen() || text.empty()) return;
    push({text, DeviceManager::getInstance()->getDefaultDelay(), false});
}

bool DirectTyping::isOpen() const {
    return ticket_ && !ticket_->cancel.load(std::memory_order_relaxed);
}

void DirectTyping::push(TextChunk chunk) {
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->chunks.push_back(std::move(chunk));
        // A worker already draining this queue will take the new chunk.
        if (queue_->typing) return;
        queue_->typing = true;
    }
    KestrelCardSerialManager* registry = BoardChooser::boardRegistry();
    // The ticket and queue are captured by value, so a later begin that replaces the members does
    // not redirect this worker.
    WorkerLifeline::launch([this, ticket = ticket_, queue = queue_, registry] {
        const std::lock_guard link(linkInUse());
        Transfer transfer(*registry, ticket->cancel, {});
        QueuedChunks<Queue> chunks(*queue);
        transfer.sendProgram(
            chunks,
            [this, &ticket, &queue](const KestrelAppsError& error) {
                {
                    const std::lock_guard lock(queue->mutex);
                    queue->chunks.clear();
                    queue->typing = false;
                }
                // A cancelled series ends silently; other errors reach `failed` through a post on
                // the ticket.
                if (!(error == KestrelAppsError::cancellation()))
                    WorkerLifeline::post(ticket, [this, error] {
                        if (failed) failed(error);
                    });
            },
            [] {});
        ticket->transferOver();
    });
}
