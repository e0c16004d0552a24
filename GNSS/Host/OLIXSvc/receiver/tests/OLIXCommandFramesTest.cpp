// Every command builder against the module port: the frame it sends, byte for byte as written here
// from the frame and payload layouts, the response it then awaits, and that response taken as its
// answer, after which the sender goes on to the next command.
#include "CommandCases.h"
#include "SenderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace olixtest;
using namespace olixtest::frames;

class CommandFrames : public SenderFixture, public testing::WithParamInterface<CommandCase> {};

// "id/sub-ID" as the log lines print them.
std::string Ids(unsigned id, unsigned subId)
{
    return std::to_string(id) + "/" + std::to_string(subId);
}

TEST_P(CommandFrames, SendsItsFrameAndTakesItsResponseAsTheAnswer)
{
    const CommandCase& c = GetParam();
    if (c.measRate)
        WriteMeasurementRate(root.Path(), c.measRate);
    Start();
    Stored stored;
    c.build(*handler, stored);

    const Bytes frame = CommandFrame(c.id, c.subId, c.payload);
    ASSERT_TRUE(WaitSends(1)) << LogText(log);
    EXPECT_EQ(Frames().front(), frame);
    // Correction data has no port argument: its destination stays "the module port".
    char sent[96];
    std::snprintf(sent, sizeof sent, "SendOLIX: %u/%u/%u, len: %zu 0x%x", c.id == 120 ? 65535u : kCommandPort, c.id, c.subId,
        frame.size(), FrameChecksum(frame));
    EXPECT_TRUE(log.WaitFor(sent)) << LogText(log);

    if (c.awaitedId) {
        EXPECT_TRUE(handler->IsResponsePending(c.awaitedId));
        EXPECT_TRUE(Logged(log, "Expecting [1] response of 7/" + Ids(c.awaitedId, c.awaitedSubId) + " to request 7/" +
                                    Ids(c.id, c.subId) + " "))
            << LogText(log);
        if (!c.answerable)
            return;
        Answer(c.awaitedId, c.awaitedSubId, ResponsePayload(c.awaitedId, c.awaitedSubId, c.id, c.subId));
        EXPECT_EQ(CheckNext(), std::optional<bool>(true));
        EXPECT_FALSE(handler->IsResponsePending(c.awaitedId));
        EXPECT_TRUE(Logged(log, "Expecting [0] responses of packet ID: 7/" + Ids(c.awaitedId, c.awaitedSubId)));
    } else {
        EXPECT_FALSE(LoggedPart(log, "Expecting ["));
    }
    // Answered (or awaiting nothing): the next command goes out without the clock moving.
    handler->SendResetCommand(kCommandPort);
    ASSERT_TRUE(WaitSends(2));
    EXPECT_EQ(Frames()[1], CommandFrame(210, 0, {}));
    EXPECT_EQ(Frames().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryBuilder, CommandFrames, testing::ValuesIn(CommandCases()),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The reference framer above, against frames known from elsewhere.
TEST(CommandFrame, MatchesKnownFrames)
{
    EXPECT_EQ(CommandFrame(215, 0, {}), (Bytes{0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(204, 1, {5, 2}), (Bytes{0x80, 0xCC, 0x02, 0x04, 0x00, 0x05, 0x02, 0x32, 0x06, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(204, 2, {5, 1}), (Bytes{0x80, 0xCC, 0x04, 0x04, 0x00, 0x05, 0x01, 0x34, 0x06, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(114, 0, {1}), (Bytes{0x80, 0x72, 0x00, 0x02, 0x00, 0x01, 0x6A, 0x02, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(17, 0, {0x80}), (Bytes{0x80, 0x11, 0x00, 0x04, 0x00, 0x80, 0x80, 0x2A, 0x08, 0x80, 0x01}));
    EXPECT_EQ(FrameChecksum(CommandFrame(215, 0, {})), 215u);
}

} // namespace
