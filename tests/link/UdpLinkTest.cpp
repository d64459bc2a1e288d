/*
 * Tests of the UDP link over the loopback address. A transfer sends each character as its own
 * datagram, in order, and echoes it to a callback. A local port already held by another socket
 * makes the open fail with one conflict message. A send the system refuses counts as a failed
 * write, and a closed link sends nothing. Opening twice with a fixed local port succeeds without
 * messages. Each test builds a manager from managerWith and loopbackSettings, and receivers listen
 * on ports the system picks.
 */
#include "LinkTestSupport.h"
#include "link/Transfer.h"
#include "support/UdpReceiver.h"

#include <gtest/gtest.h>

using link_test::loopbackSettings;
using link_test::managerWith;
using link_test::RecordedMessages;

namespace {

// A socket on 127.0.0.1 holding a port the system picked, as another program would.
using HeldPort = testing_support::UdpReceiver;

} // namespace

TEST(UdpLink, SendsOneDatagramPerCharacterInOrder) {
    testing_support::UdpReceiver receiver;
    auto manager = managerWith({}, link_test::kWifiWithoutPorts, loopbackSettings(receiver.port()));
    std::atomic<bool> cancel{false};
    std::string echoed;
    // The callback gets each character as it is sent, so after the send `echoed` should equal the
    // whole text.
    Transfer transfer(*manager, cancel, [&](char c) { echoed.push_back(c); });
    ASSERT_TRUE(manager->openLink());

    const std::string text = "10 LED 1\r\n";
    KestrelAppsError error;
    EXPECT_TRUE(transfer.sendText(1, true, error, text));

    std::vector<std::string> expected;
    for (const char c : text)
        expected.emplace_back(1, c);
    // Asking for one more datagram than expected lets a stray extra datagram show up in the
    // result, while the 300 ms limit bounds the wait for the missing one. "10 LED 1\r\n" is 10
    // characters, so `expected` holds 10 one-character strings and receive waits for 11.
    EXPECT_EQ(receiver.receive(expected.size() + 1, std::chrono::milliseconds(300)), expected);
    EXPECT_EQ(echoed, text);
    manager->closeLink();
}

TEST(UdpLink, ATakenLocalPortShowsTheConflictAndDoesNotOpen) {
    RecordedMessages messages;
    HeldPort held;
    // A port of 0 would mean no port was held, so there would be no conflict to test.
    ASSERT_NE(held.port(), 0);
    LinkSettings settings = loopbackSettings();
    settings.udpLocalPort = held.port();
    auto manager = managerWith({}, link_test::kWifiWithoutPorts, settings);

    EXPECT_FALSE(manager->openLink());
    // After the failed open, writes fail too.
    EXPECT_FALSE(manager->writeByte('x'));
    const std::string text =
        "使用するポート番号が競合しています。" + std::to_string(held.port()) +
        "番のポートを使用しているアプリケーションを終了し、KestrelAppsを再起動してください。";
    // Exactly one message is recorded, and its body carries the held port's number.
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_EQ(messages.all()[0].first, "ポート番号の競合");
    EXPECT_EQ(messages.all()[0].second, text);
}

TEST(UdpLink, ASendTheNetworkRefusesIsAFailedWrite) {
    // Port 0 is no destination: the system refuses the send at once, and nothing leaves the host.
    auto manager = managerWith({}, link_test::kWifiWithoutPorts, loopbackSettings(0));
    ASSERT_TRUE(manager->openLink());
    EXPECT_FALSE(manager->writeByte('x'));
}

TEST(UdpLink, AClosedLinkWritesNothing) {
    testing_support::UdpReceiver receiver;
    auto manager = managerWith({}, link_test::kWifiWithoutPorts, loopbackSettings(receiver.port()));
    ASSERT_TRUE(manager->openLink());
    ASSERT_TRUE(manager->writeByte('a'));
    manager->closeLink();
    EXPECT_FALSE(manager->writeByte('b'));
    // Two datagrams are asked for within 100 ms, but only "a" may arrive: the 'b' written after
    // closeLink must never leave.
    EXPECT_EQ(receiver.receive(2, std::chrono::milliseconds(100)), std::vector<std::string>{"a"});
}

TEST(UdpLink, OpeningAgainClosesTheLinkBefore) {
    testing_support::UdpReceiver receiver;
    LinkSettings settings = loopbackSettings(receiver.port());
    // A fixed local port would clash with itself if the old socket stayed open.
    {
        // The probe's port is released at the end of the block. The settings then name a fixed
        // local port that is free, so a second bind on it succeeds only if the first socket was
        // closed.
        const HeldPort probe; // a port the system hands out, free again after this block
        settings.udpLocalPort = probe.port();
    }
    auto manager = managerWith({}, link_test::kWifiWithoutPorts, settings);
    RecordedMessages messages;
    EXPECT_TRUE(manager->openLink());
    EXPECT_TRUE(manager->openLink());
    // No conflict message means the second open did not clash with the first.
    EXPECT_TRUE(messages.all().empty());
    manager->closeLink();
}
