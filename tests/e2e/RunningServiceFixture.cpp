#include "RunningServiceFixture.h"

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

ZEMPClient& RunningServiceFixture::OpenZemp()
{
    m_zemp = std::make_unique<ZEMPClient>(m_service->ClientPort("COM3"));
    return *m_zemp;
}

} // namespace e2etest
