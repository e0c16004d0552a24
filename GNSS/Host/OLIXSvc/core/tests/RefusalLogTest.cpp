// The refusal log at the bound of the kinds it counts apart: past them, refusals share one line.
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

} // namespace
