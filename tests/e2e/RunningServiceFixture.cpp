#include "RunningServiceFixture.h"

#include "Platform/PathMapper.h"
#include "support/OptionFiles.h"

#include <vector>

namespace e2etest {

testing::AssertionResult RunningServiceFixture::Start(const std::string& config, const std::string& sky)
{
    m_zemp.reset();
    m_service.reset();
    m_service = std::make_unique<ServiceProcess>(m_root.Path(), config, sky);
    if (!m_service->StartReceiver())
        return testing::AssertionFailure() << "the service did not come up";
    if (!m_service->WaitForFix())
        return testing::AssertionFailure() << "no fix: " << m_service->Log();
    return testing::AssertionSuccess();
}

void RunningServiceFixture::KeepNmeaOptions(uint32_t port, uint32_t intervalMs, uint32_t mask)
{
    constexpr uint32_t kPorts = 8;
    // interval, sentence mask, whole-second mask, option byte, then the format bytes
    const auto record = [](uint32_t interval, uint32_t sentences) {
        std::vector<uint8_t> bytes;
        for (const uint32_t word : {interval, sentences, 0x42Cu})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<uint8_t>(word >> shift));
        bytes.insert(bytes.end(), {0, 2, 6, 2, 6, 0, 1, 2, 6, 1});
        return bytes;
    };
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < kPorts; ++i) {
        const auto bytes = i == port ? record(intervalMs, mask) : record(1000, 0xBF);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    olixtest::WriteDataFile("\\Windows\\OLIXData\\RxState\\NMEAStreamOpt", olixtest::BinaryRecordBytes(data));
}

ZEMPClient& RunningServiceFixture::OpenZemp()
{
    m_zemp = std::make_unique<ZEMPClient>(m_service->ClientPort("COM3"));
    return *m_zemp;
}

} // namespace e2etest
