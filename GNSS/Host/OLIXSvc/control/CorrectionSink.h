#pragma once
// What the receiver state manager tells the holder of the correction link: every module packet it
// handles, every correction packet a client port gives, and the correction settings of each
// start-up.
#include <cstdint>

class COLIXPacketBase;
class CCorrectionsPacket;

struct CorrectionSettings {
    static constexpr uint8_t kStatusWordFlag = 0x10;

    double elevationMask;
    double pdopMask;
    float correctionAgeLimit;
    int32_t stationId;
    int32_t statusWord;
    uint8_t flags;
};

class CCorrectionSink {
public:
    virtual ~CCorrectionSink() = default;
    virtual void OnModulePacket(COLIXPacketBase& packet) = 0;
    virtual void ForwardCorrections(CCorrectionsPacket& packet) = 0;
    virtual uint32_t NotifySettings(const CorrectionSettings& settings) = 0;
};
