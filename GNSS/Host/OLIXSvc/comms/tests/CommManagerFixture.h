#pragma once
// A communication manager over in-memory ports on a fresh data root, as its tests share it: the
// endpoints it makes are kept by index, the intervals a test shortened are restored.
#include "Host/OLIXSvc/comms/CommManager.h"
#include "LogLines.h"
#include "TestEndpoints.h"
#include "support/TempDataRoot.h"
#include "Platform/Intervals.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

class CommManagerFixture : public testing::Test {
protected:
    void SetUp() override { ThreadGoFlag = 1; }
    void TearDown() override
    {
        comm.reset();
        ThreadGoFlag = 0;
        plat::ClearIntervals();
    }

    void Make(CFileManager* files = nullptr)
    {
        olixtest::MadeEndpoints().clear();
        comm = std::make_unique<CCommManager>(files, table, &olixtest::MakeTestEndpoint);
    }
    olixtest::TestEndpoint& Port(uint32_t index) { return *olixtest::MadeEndpoints().at(index); }

    olixtest::TempDataRoot root;
    ::LogCapture log;
    std::array<PortEntry, 8> table = olixtest::DefaultPortTable();
    std::unique_ptr<CCommManager> comm;
};
