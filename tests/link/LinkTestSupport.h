#pragma once

#include "cards/ProgramGenerator.h"
#include "engine/MessageBox.h"
#include "link/BoardLink.h"
#include "link/KestrelAppsError.h"
#include "link/KestrelCardSerialManager.h"
#include "link/PortSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace link_test {

// Offers fixed ports; fails after listing them when told to.
class FixedPortSource : public PortSource {
  public:
    explicit FixedPortSource(std::vector<PortInfo> ports, bool fails = false)
        : ports_(std::move(ports)), fails_(fails) {}
    bool listPorts(std::vector<PortInfo>& out) override {
        out.insert(out.end(), ports_.begin(), ports_.end());
        return !fails_;
    }
    // Boards plugged in or out before the next search.
    void setPorts(std::vector<PortInfo> ports) { ports_ = std::move(ports); }

  private:
    std::vector<PortInfo> ports_;
    bool fails_;
};

// Settings that keep every datagram on loopback and every wait short.
inline LinkSettings loopbackSettings(std::uint16_t destinationPort = 9) {
    LinkSettings settings;
    settings.udpDestinationAddress = "127.0.0.1";
    settings.udpDestinationPort = destinationPort;
    settings.udpLocalAddress = "127.0.0.1";
    settings.udpLocalPort = 0;
    settings.serialWriteTimeout = std::chrono::milliseconds(200);
    settings.udpRetryTimeout = std::chrono::milliseconds(50);
    return settings;
}

// Where the Wi-Fi entry is when no serial port is listed: after the board on screen.
inline constexpr int kWifiWithoutPorts = 1;

// A manager listing the given ports (plus the simulator and Wi-Fi), searched once, entry `choose`
// chosen.
inline engine::RefPtr<KestrelCardSerialManager> managerWith(std::vector<PortInfo> ports, int choose = 0,
                                                            LinkSettings settings = loopbackSettings()) {
    auto manager = KestrelCardSerialManager::create(std::make_unique<FixedPortSource>(std::move(ports)),
                                                    std::move(settings));
    manager->searchPorts({});
    manager->setSelectedIndex(choose);
    manager->applySelection({});
    return manager;
}

// Records what the message box would show, and on which thread.
class RecordedMessages {
  public:
    RecordedMessages() {
        engine::setMessagePresenter([this](const std::string& text, const std::string& title) {
            const std::lock_guard lock(mutex_);
            messages_.emplace_back(title, text);
            threads_.push_back(std::this_thread::get_id());
        });
    }
    ~RecordedMessages() { engine::setMessagePresenter({}); }
    std::vector<std::pair<std::string, std::string>> all() const { // (title, text)
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    bool allShownOn(std::thread::id thread) const {
        const std::lock_guard lock(mutex_);
        return std::all_of(threads_.begin(), threads_.end(), [&](std::thread::id t) { return t == thread; });
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> messages_;
    std::vector<std::thread::id> threads_;
};

// The outcome of a transfer, as its callbacks reported it.
struct Outcome {
    int errors = 0;
    int finishes = 0;
    KestrelAppsError error;
};

// Passes the chunks of a source through with their pauses divided by `divisor` (at least 1 ms
// where the source asks for any), and remembers the chunks as the source gave them.
class QuickChunks : public ChunkSource {
  public:
    QuickChunks(ChunkSource& inner, int divisor) : inner_(inner), divisor_(divisor) {}
    void reset() override {
        resets_.fetch_add(1);
        inner_.reset();
    }
    std::optional<TextChunk> next() override {
        std::optional<TextChunk> chunk = inner_.next();
        if (!chunk) return chunk;
        {
            const std::lock_guard lock(mutex_);
            given_.push_back(*chunk);
        }
        if (chunk->delayMs > 0) chunk->delayMs = std::max(1, chunk->delayMs / divisor_);
        return chunk;
    }
    std::vector<TextChunk> given() const {
        const std::lock_guard lock(mutex_);
        return given_;
    }
    int resets() const { return resets_.load(); }

  private:
    ChunkSource& inner_;
    int divisor_;
    mutable std::mutex mutex_;
    std::vector<TextChunk> given_;
    std::atomic<int> resets_{0};
};

// A link that counts the bytes handed to it before passing them on.
class CountingLink : public BoardLink {
  public:
    explicit CountingLink(BoardLink& inner) : inner_(inner) {}
    bool openLink() override { return inner_.openLink(); }
    bool writeByte(unsigned char byte) override {
        started.fetch_add(1);
        return inner_.writeByte(byte);
    }
    std::atomic<int> started{0};

  private:
    BoardLink& inner_;
};

// On a serial link that is open to a board that takes nothing: a cancel from another thread wakes
// the write that waits for it within `wokenWithin` (well before the write timeout), and fails any
// later one at once, until the link is opened again; then writes wait out the timeout as before.
inline void expectACancelWakesWaitingWritesUntilTheNextOpen(KestrelCardSerialManager& manager,
                                                            std::chrono::milliseconds writeTimeout,
                                                            std::chrono::milliseconds wokenWithin) {
    const auto timed = [&] {
        const auto start = std::chrono::steady_clock::now();
        const bool written = manager.writeByte('x');
        return std::make_pair(written, std::chrono::steady_clock::now() - start);
    };
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        manager.cancelWrites();
    });
    const auto [written, took] = timed();
    canceller.join();
    EXPECT_FALSE(written);
    EXPECT_LT(took, wokenWithin);
    const auto [again, tookAgain] = timed();
    EXPECT_FALSE(again);
    EXPECT_LT(tookAgain, std::chrono::milliseconds(100));

    ASSERT_TRUE(manager.openLink());
    const auto [afterOpen, waited] = timed();
    EXPECT_FALSE(afterOpen);
    EXPECT_GE(waited, writeTimeout);
}

} // namespace link_test
