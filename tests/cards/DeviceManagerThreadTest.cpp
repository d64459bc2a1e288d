#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "support/FakeCardField.h"

#include <gtest/gtest.h>
#include <thread>

// The transfer worker reads the card state while the main thread switches palette tabs; the
// choices are atomics and the catalogue never changes, so this is free of data races.
TEST(DeviceManagerThreads, WorkerReadsWhileTheMainThreadSwitchesTabs) {
    DeviceManager* devices = DeviceManager::getInstance();
    devices->init();
    const testing_support::FakeCardField field(
        std::vector<testing_support::FakeCardField::Row>(40, {PlacedCard{2, 2, "3"}}));

    std::size_t chunks = 0;
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            ProgramGenerator generator(field);
            while (generator.next())
                ++chunks;
            devices->getCardPicture(1);
            devices->getCardSetButtonImage(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
        devices->cardSet = i % 3;
    worker.join();
    devices->init();

    EXPECT_EQ(chunks, 20u * (2 + 1 + 40 + 3));
}
