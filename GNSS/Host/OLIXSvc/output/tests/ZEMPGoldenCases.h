#pragma once
// Golden report cases checked in the classic and the newer framing: the independent decoder must
// accept each frame as the report (id, classic sum, size) and find the golden payload in it.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct ZEMPGoldenCase {
    const char* name;
    uint32_t id;
    std::function<OLIXPacketOut*()> build;
    zempcheck::Bytes payload;
};

inline void CheckInBothFramings(ZEMPReportsAlone& reports, const std::vector<ZEMPGoldenCase>& cases)
{
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        for (const ZEMPGoldenCase& c : cases) {
            OLIXPacketOut* packet = c.build();
            ASSERT_NE(packet, nullptr) << c.name;
            const zempcheck::Bytes frame(packet->GetData(), packet->GetData() + packet->GetLength());
            packet->References().Release();
            std::string error;
            const auto report = zempcheck::DecodeReport(frame, c.id, &error);
            ASSERT_TRUE(report) << c.name << (newer ? " newer: " : " classic: ") << error;
            EXPECT_EQ(report->payload, c.payload) << c.name << (newer ? " newer" : " classic");
        }
    }
}
