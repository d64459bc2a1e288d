#pragma once

// The editor on the headless engine with a board registry of its own: ports the test offers
// (pseudo-terminals), the Wi-Fi entry on loopback, and messages recorded instead of shown.
// Workers are awaited by stepping frames; every test ends with no worker left.
#include "cards/DeviceManager.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/MessageBox.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "field/BoardChooser.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"
#include "field/FieldView.h"
#include "field/Notices.h"
#include "field/NumberEntry.h"
#include "field/Palette.h"
#include "field/ProgramView.h"
#include "field/RunControls.h"
#include "field/SettingsBar.h"
#include "field/TargetChooser.h"
#include "field/TopBar.h"
#include "link/KestrelCardSerialManager.h"
#include "locale/LanguageManager.h"
#include "save/SaveDataManager.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace board_test {

using namespace engine;

// Ports that the test changes while the editor runs. A held source keeps every search waiting
// until it is released.
class TestPorts : public PortSource {
  public:
    bool listPorts(std::vector<PortInfo>& out) override {
        std::unique_lock lock(mutex_);
        ++listings_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        out.insert(out.end(), ports_.begin(), ports_.end());
        return !fails_;
    }
    // The pseudo-terminal boards stand in for boards on USB, where boards are; `builtIn` for ports
    // built into the machine, listed after them as the system would.
    void set(std::vector<PortInfo> ports, bool fails = false, std::vector<PortInfo> builtIn = {}) {
        for (PortInfo& port : ports)
            port.transport = PortTransport::usb;
        for (PortInfo& port : builtIn)
            port.transport = PortTransport::native;
        ports.insert(ports.end(), builtIn.begin(), builtIn.end());
        const std::lock_guard lock(mutex_);
        ports_ = std::move(ports);
        fails_ = fails;
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int listings() const {
        const std::lock_guard lock(mutex_);
        return listings_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PortInfo> ports_;
    bool fails_ = false;
    bool held_ = false;
    int listings_ = 0;
};

// (title, text) of each message box, in order.
class Messages {
  public:
    Messages() {
        setMessagePresenter([this](const std::string& text, const std::string& title) {
            {
                const std::lock_guard lock(mutex_);
                shown_.emplace_back(title, text);
            }
            if (whileShown) whileShown();
        });
    }
    ~Messages() { setMessagePresenter({}); }
    std::vector<std::pair<std::string, std::string>> shown() const {
        const std::lock_guard lock(mutex_);
        return shown_;
    }

    // Runs while the box is up, that is before the code after it.
    std::function<void()> whileShown;

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> shown_;
};

constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kFull = static_cast<int>(CardSet::full);
constexpr const char* kBoardName = "Kestrel Board";

class BoardFixture : public ::testing::Test {
  protected:
    BoardFixture() {
        platform.writable = temp.str();
        FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
        LanguageManager::getInstance()->reload();
        DeviceManager::getInstance()->init();
        newRegistry();
    }

    ~BoardFixture() override {
        settle();
        field = nullptr;
        Director::getInstance()->reset();
        AutoreleasePool::getInstance()->clear();
        FieldScene::setBoardRegistry(nullptr);
        SaveDataManager::destroyInstance();
        FileUtils::getInstance()->setWritablePath("");
        DeviceManager::getInstance()->init();
        platform.setLocales({"en_US"});
        LanguageManager::getInstance()->reload();
    }

    // A fresh registry for the editors opened from now on: its first editor searches.
    void newRegistry(std::uint16_t udpPort = 9, std::uint16_t udpLocalPort = 0) {
        LinkSettings settings;
        settings.udpDestinationAddress = "127.0.0.1";
        settings.udpDestinationPort = udpPort;
        settings.udpLocalAddress = "127.0.0.1";
        settings.udpLocalPort = udpLocalPort;
        settings.serialWriteTimeout = std::chrono::milliseconds(500);
        settings.udpRetryTimeout = std::chrono::milliseconds(50);
        auto source = std::make_unique<TestPorts>();
        ports = source.get();
        registry = KestrelCardSerialManager::create(std::move(source), settings);
        FieldScene::setBoardRegistry(registry.get());
    }

    void useLanguage(const std::string& locale) {
        platform.setLocales({locale});
        LanguageManager::getInstance()->reload();
    }

    // Opens an editor for a new program as the running scene.
    FieldScene* open() {
        auto* scene = Scene::create();
        field = FieldScene::create(nullptr);
        scene->addChild(field);
        harness.runScene(scene);
        return field;
    }

    // Steps frames until `done` holds, letting the workers run in between.
    template <typename Condition> bool pumpUntil(Condition done, int maxFrames = 200000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            harness.step();
            std::this_thread::yield();
        }
        return done();
    }

    // Until no worker runs and what they posted has run.
    void settle() {
        EXPECT_TRUE(pumpUntil([] { return WorkerLifeline::running() == 0; }));
        harness.step(2);
    }

    // Opens an editor and waits for its first search to show a board.
    FieldScene* openAndSearch() {
        open();
        EXPECT_TRUE(pumpUntil([this] { return portText() != "Search ..."; }));
        settle();
        return field;
    }

    std::string portText() const { return field->boards->portLabel->getString(); }

    // The Wi-Fi entry chosen, as from the list: the last entry, after the board on screen.
    void chooseWifi() {
        const PortListing listing = registry->getPortListing();
        ASSERT_FALSE(listing.ports.empty());
        ASSERT_EQ(listing.ports.back().linkKind, LinkKind::udp);
        registry->setSelectedIndex(static_cast<int>(listing.ports.size()) - 1);
        registry->applySelection({});
        ASSERT_EQ(registry->getPortListing().chosenEntry()->portName, "Wi-Fi");
    }

    // A board on USB as the box and the list name it: by the port, without its folder.
    static std::string usbBoard(const std::string& port) {
        const std::string shortName = port.starts_with("/dev/") ? port.substr(5) : port;
        return LanguageManager::getInstance()->getText("USBの ボード (", "USB board (") + shortName + ")";
    }

    static Vec2 world(const Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    static std::string texturePath(const Sprite* sprite) {
        const Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
        return texture ? texture->getPath() : std::string();
    }

    // A card of (index, tab) snapped onto the row head of `row`, in place of the card there.
    CardSprite* putOnRow(int index, int tab, int row) {
        if (CardSprite* there = field->fieldView->cardOn(row)) field->fieldView->deleteCard(there);
        const program::Point at = field->program->snappedPosition(program::CardKind{tab, index}, row);
        CardSprite* card = field->fieldView->placeCard(index, tab, Vec2(at.x, at.y), 255);
        field->fieldView->connectWhereItLies(card);
        return card;
    }

    void openSettingsBar() {
        field->settings->showSettingsBar();
        harness.advance(0.3f);
    }

    testing_support::FakePlatform platform;
    testing_support::TempDir temp;
    testing_support::Harness harness;
    Messages messages;
    TestPorts* ports = nullptr;
    RefPtr<KestrelCardSerialManager> registry;
    FieldScene* field = nullptr;
};

} // namespace board_test
