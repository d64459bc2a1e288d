// Real COM ports. tests/windows/wine_serial_test.py maps COM ports of Wine to pseudo-terminals:
// one board that reads, named in KESTREL_TEST_COM_PORT (with a file in KESTREL_TEST_CHUNKS, against
// which it checks at the far end every byte and the pauses between them), and one that has stopped
// reading and is full, named in KESTREL_TEST_STALLED_COM_PORT.
#include "LinkTestSupport.h"
#include "cards/DeviceManager.h"
#include "link/Transfer.h"
#include "support/FakeCardField.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>

using link_test::loopbackSettings;
using link_test::managerWith;
using link_test::QuickChunks;
using testing_support::FakeCardField;

TEST(ComPortTransfer, TypesAProgramWithTheTargetsPauses) {
    const char* port = std::getenv("KESTREL_TEST_COM_PORT");
    const char* chunksFile = std::getenv("KESTREL_TEST_CHUNKS");
    if (port == nullptr || chunksFile == nullptr) GTEST_SKIP() << "no COM port given";

    DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
    const FakeCardField field({FakeCardField::Row{PlacedCard{0, 0, ""}},
                               FakeCardField::Row{PlacedCard{0, 2, ""}}, FakeCardField::Row{std::nullopt},
                               FakeCardField::Row{PlacedCard{0, 5, ""}}});
    ProgramGenerator generator(field);
    QuickChunks chunks(generator, 1); // the target's own pauses
    LinkSettings settings = loopbackSettings();
    settings.serialWriteTimeout = std::chrono::milliseconds(3000);
    auto manager = managerWith({{port, "Kestrel Board"}}, 0, settings);
    const std::atomic<bool> cancel{false};
    Transfer transfer(*manager, cancel, {});

    int errors = 0;
    int finishes = 0;
    transfer.sendProgram(
        chunks, [&](const KestrelAppsError&) { ++errors; }, [&] { ++finishes; });
    manager->closeLink();
    DeviceManager::getInstance()->init();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(finishes, 1);

    // One line per chunk: its pause after each character, then its bytes in hexadecimal.
    std::ofstream out(chunksFile, std::ios::binary);
    for (const TextChunk& chunk : chunks.given()) {
        out << chunk.delayMs << ' ';
        for (const unsigned char c : chunk.text)
            out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c) << std::dec;
        out << '\n';
    }
    ASSERT_FALSE(chunks.given().empty());
}

// As on Linux: a cancel wakes a write waiting for the full board, long before the write timeout.
TEST(ComPortStall, ACancelWakesWaitingWritesUntilTheNextOpen) {
    const char* port = std::getenv("KESTREL_TEST_STALLED_COM_PORT");
    if (port == nullptr) GTEST_SKIP() << "no stalled COM port given";
    LinkSettings settings = loopbackSettings();
    settings.serialWriteTimeout = std::chrono::milliseconds(1500);
    auto manager = managerWith({{port, "Kestrel Board"}}, 0, settings);
    ASSERT_TRUE(manager->openLink());
    link_test::expectACancelWakesWaitingWritesUntilTheNextOpen(*manager, settings.serialWriteTimeout,
                                                               std::chrono::milliseconds(1000));
    manager->closeLink();
}
