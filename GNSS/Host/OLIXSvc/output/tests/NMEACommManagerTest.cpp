// The handler on the real communication manager over in-memory ports: sentences reach the NMEA port
// as they are, the ZEMP port that asked for them as reports 0x1A01, no other port; every pool packet
// comes back.
#include "CommManagerFixture.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "NMEASentenceText.h"

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

size_t Lines(const Bytes& bytes)
{
    return std::count(bytes.begin(), bytes.end(), '\n');
}

class NMEACommManagerTest : public CommManagerFixture {};

TEST_F(NMEACommManagerTest, SentencesReachTheirPortsAndThePoolIsGivenBack)
{
    Make();
    for (uint32_t port : {0u, 1u, 2u})
        ASSERT_TRUE(comm->OpenPort(port));
    comm->SetOutputProtocol(0, eProtocolNMEA);
    comm->SetOutputProtocol(1, eProtocolZEMP);
    comm->SetOutputProtocol(2, eProtocolRTCM);
    auto files = std::make_unique<CFileManager>();
    auto state = std::make_unique<CReceiverState>(*files, *CPellowHostManager::GetInstance());
    auto zemp = std::make_unique<CZEMPOutputHandler>(comm.get(), nullptr);
    auto handler = std::make_unique<CNMEAOutputHandler>(comm.get(), nullptr);
    handler->GetPortOptions(1)->m_Options = NMEAPortOptions::kWrapInZEMP;
    handler->GetPortOptions(2)->m_Options = NMEAPortOptions::kWrapInZEMP;

    auto fix = std::make_unique<CPositionFixPacket>();
    fix->Fix().source = eFixSourceOlix;
    fix->Fix().valid = 1;
    fix->Fix().timeOfWeek = 1000.0;
    handler->SetCurrentFix(fix.get());
    EXPECT_GE(handler->OutputEpoch(state.get(), zemp.get()), 8u); // GGA GLL GSA RMC to ports 0 and 1 at least

    ASSERT_TRUE(Port(0).Memory()->WaitWritten([](const Bytes& b) { return Lines(b) == 4; }));
    const Bytes nmea = Port(0).Memory()->Written();
    const auto sentences = nmeatest::SplitSentences(std::string(nmea.begin(), nmea.end()));
    ASSERT_EQ(sentences.size(), 4u);
    // GSA takes its talker from the systems in use, and this fix uses none.
    EXPECT_EQ(sentences[0][0] + sentences[1][0] + sentences[2][0] + sentences[3][0], "GPGGAGPGLLGNGSAGPRMC");

    ASSERT_TRUE(Port(1).Memory()->WaitWritten([](const Bytes& b) { return Lines(b) == 4; }));
    const Bytes wrapped = Port(1).Memory()->Written();
    EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 3), (Bytes{0x80, 0x1A, 0x01}));
    EXPECT_EQ(Bytes(wrapped.end() - 2, wrapped.end()), (Bytes{0x80, 0x01}));
    EXPECT_TRUE(Port(2).Memory()->Written().empty());

    for (uint32_t i = 0; i < CNMEAOutputHandler::kPoolSize; ++i)
        ASSERT_NE(handler->GetFreePacket(), nullptr) << "packet " << i << " was not given back";
    state->ReleaseAll();
}

} // namespace
