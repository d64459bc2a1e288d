#pragma once

#include "engine/Director.h"
#include "engine/Scheduler.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// What a scene shares with its detached worker threads. A worker keeps a ticket; what it posts to
// the main thread runs only while the scene lives and, for a transfer, only while that transfer is
// still the scene's current one. A worker may outlive its scene: the ticket is all it touches of
// it, and the scene's end cancels its transfer so the worker stops soon after.
class WorkerLifeline {
  public:
    struct Ticket {
        // Polled by a transfer; set by the user's stop, a newer transfer or the scene's end.
        std::atomic<bool> cancel{false};

        // Worker thread, once its transfer has returned: a later cancel has nothing to wake, and
        // what the wake-up reaches (the board registry) need not outlive the worker.
        void transferOver() {
            const std::lock_guard lock(wakeMutex);
            wake = nullptr;
        }

      private:
        friend class WorkerLifeline;
        // Main thread: set the flag, then wake the write the transfer may be waiting in.
        void stop() {
            cancel.store(true, std::memory_order_relaxed);
            const std::lock_guard lock(wakeMutex);
            if (wake) wake();
        }
        std::mutex wakeMutex;
        std::function<void()> wake;
        struct Shared {
            std::mutex mutex;
            bool ended = false; // written on the main thread under the mutex
        };
        std::shared_ptr<Shared> shared;
        bool stale = false; // main thread only: a newer transfer took over
    };
    using TicketPtr = std::shared_ptr<Ticket>;

    WorkerLifeline() : shared_(std::make_shared<Ticket::Shared>()) {}
    ~WorkerLifeline() { end(); }
    WorkerLifeline(const WorkerLifeline&) = delete;
    WorkerLifeline& operator=(const WorkerLifeline&) = delete;

    // Main thread. A ticket for a search or a selection.
    TicketPtr issue() const {
        auto ticket = std::make_shared<Ticket>();
        ticket->shared = shared_;
        return ticket;
    }
    // Main thread. A ticket for a run or a stop; an older transfer still winding down is cancelled
    // and what it posts from now on is dropped. `wake`, run on the main thread when the transfer
    // is cancelled, wakes a write of its that waits for the board.
    TicketPtr issueTransfer(std::function<void()> wake = {}) {
        if (transfer_) {
            transfer_->stop();
            transfer_->stale = true;
        }
        transfer_ = issue();
        transfer_->wake = std::move(wake); // before the worker starts
        return transfer_;
    }
    // Main thread. Asks the current transfer to stop after the character in flight, at once if it
    // waits for the board.
    void cancelTransfer() {
        if (transfer_) transfer_->stop();
    }
    // Main thread. Nothing posted runs after this, nor is anything posted.
    void end() {
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->ended = true;
        }
        cancelTransfer();
    }

    // Worker thread. Runs `function` on the main thread at the next frame, unless the scene or the
    // transfer has ended by then.
    static void post(const TicketPtr& ticket, std::function<void()> function) {
        const std::lock_guard lock(ticket->shared->mutex);
        if (ticket->shared->ended) return;
        engine::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [ticket, function = std::move(function)] {
                if (ticket->shared->ended || ticket->stale) return;
                function();
            });
    }

    // Starts `body` on a detached thread. When the system has no thread to give, the body runs
    // here instead: slower for the user, but what it posts still arrives.
    static void launch(std::function<void()> body) {
        running_.fetch_add(1);
        auto task = std::make_shared<std::function<void()>>(std::move(body));
        const auto run = [task] {
            (*task)();
            *task = nullptr; // what it captured goes before the thread counts as ended
            running_.fetch_sub(1);
        };
        try {
            std::thread(run).detach();
        } catch (const std::system_error&) {
            run();
        }
    }
    // Worker threads of every scene that have not ended yet.
    static int running() { return running_.load(); }

  private:
    std::shared_ptr<Ticket::Shared> shared_;
    TicketPtr transfer_;
    static inline std::atomic<int> running_{0};
};
