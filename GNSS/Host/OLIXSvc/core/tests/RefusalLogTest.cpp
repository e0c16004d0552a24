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
// that reason and counts only its own refusals; lines that differ only in their numbers are one reason.
TEST(RefusalLog, EachReasonOfOneIdIsCountedOnItsOwnLine)
{
    struct Case {
        uint32_t id;
        const char* a[3]; // one reason, refused three times
        const char* b[2]; // another, twice, between them
    };
    const Case cases[] = {
        {0xBC,
            {"ZEMP 0xBC: settings of port 7 refused to port 2", "ZEMP 0xBC: settings of port 6 refused to port 2",
                "ZEMP 0xBC: settings of port 7 refused to port 2"},
            {"ZEMP 0xBC: settings out of range, port 4 unchanged", "ZEMP 0xBC: settings out of range, port 4 unchanged"}},
        {0x3F,
            {"ZEMP 0x3F: .dat log refused (texts missing)", "ZEMP 0x3F: .dat log refused (texts missing)",
                "ZEMP 0x3F: .dat log refused (texts missing)"},
            {"ZEMP 0x3F: unknown satellite system 9", "ZEMP 0x3F: unknown satellite system 12"}},
        {0x3F,
            {"ZEMP 0x3F: .dat log refused (texts missing)", "ZEMP 0x3F: .dat log refused (texts missing)",
                "ZEMP 0x3F: .dat log refused (texts missing)"},
            {"ZEMP 0x3F: .dat log refused (a recording is open)", "ZEMP 0x3F: .dat log refused (a recording is open)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b[0]);
        LogCapture log;
        {
            CRefusalLog refusals;
            for (int i = 0; i < 3; ++i) {
                refusals.Refuse(2, c.id, "%s", c.a[i]);
                if (i < 2)
                    refusals.Refuse(2, c.id, "%s", c.b[i]);
            }
            EXPECT_EQ(log.CountContaining("ZEMP "), 2u) << "the first of each reason at once";
        }
        EXPECT_EQ(log.Count(std::string(c.a[0]) + " (2 more times)"), 1u);
        EXPECT_EQ(log.Count(std::string(c.b[0]) + " (1 more times)"), 1u);
        EXPECT_EQ(log.CountContaining("ZEMP "), 4u);
    }
}

} // namespace
