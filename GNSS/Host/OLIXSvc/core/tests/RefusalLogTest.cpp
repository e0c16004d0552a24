// The refusal log: each reason refused for one port and id is counted on a line of its own; past the
// kinds it counts apart, refusals share one line.
#include "Host/OLIXSvc/core/RefusalLog.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RefusalLog, KindsPastTheTableShareOneLineAndCount)
{
    LogCapture log;
    {
        CRefusalLog refusals;
        for (uint32_t port = 0; port < 16; ++port)
            refusals.Refuse(port, 0x7AC0, "port %u refused", port);
        EXPECT_EQ(log.CountContaining("refused"), 16u);
        for (uint32_t port = 16; port < 19; ++port)
            refusals.Refuse(port, 0x7AC0, "port %u refused", port);
        refusals.Refuse(0, 0x7AC0, "port %u refused", 0u);
        EXPECT_EQ(log.Count("Client requests of further ports and ids refused"), 1u);
        EXPECT_EQ(log.CountContaining("port 16 refused"), 0u);
        EXPECT_EQ(log.CountContaining("refused"), 17u);
    }
    EXPECT_EQ(log.Count("Client requests of further ports and ids refused (2 more times)"), 1u);
    EXPECT_EQ(log.Count("port 0 refused (1 more times)"), 1u);
}

// One request id of one port refused for two reasons, interleaved: each reason's count line names
// that reason and counts only its own refusals.
TEST(RefusalLog, EachReasonOfOneIdIsCountedOnItsOwnLine)
{
    LogCapture log;
    {
        CRefusalLog refusals;
        for (int round = 0; round < 3; ++round) {
            refusals.Refuse(2, 0xBC, "ZEMP 0x%X: settings of port %u refused to port %u", 0xBCu, 7u, 2u);
            if (round < 2)
                refusals.Refuse(2, 0xBC, "ZEMP 0xBC: settings out of range, port %u unchanged", 4u);
        }
        EXPECT_EQ(log.CountContaining("ZEMP 0xBC: "), 2u) << "the first of each reason at once";
    }
    EXPECT_EQ(log.Count("ZEMP 0xBC: settings of port 7 refused to port 2 (2 more times)"), 1u);
    EXPECT_EQ(log.Count("ZEMP 0xBC: settings out of range, port 4 unchanged (1 more times)"), 1u);
    EXPECT_EQ(log.CountContaining("ZEMP 0xBC: "), 4u);
}

} // namespace
