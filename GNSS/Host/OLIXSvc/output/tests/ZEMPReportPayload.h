#pragma once
// The payload of a finished report as the independent decoder reads it back; the packet's
// reference is given up. Empty, with a test failure, when the frame or its id does not check.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "ZEMPReportDecoder.h"

#include <gtest/gtest.h>

#include <string>

inline zempcheck::Bytes ReportPayload(OLIXPacketOut* packet, uint32_t id, int classicIdBytes)
{
    EXPECT_NE(packet, nullptr);
    if (!packet)
        return {};
    const zempcheck::Bytes frame(packet->GetData(), packet->GetData() + packet->GetLength());
    packet->References().Release();
    std::string error;
    const auto report = zempcheck::DecodeFrame(frame, classicIdBytes, false, &error);
    EXPECT_TRUE(report) << error;
    if (!report)
        return {};
    EXPECT_EQ(report->id, report->newer && id <= 0xFF ? (id << 8 | 0xFF) : id);
    return report->payload;
}
