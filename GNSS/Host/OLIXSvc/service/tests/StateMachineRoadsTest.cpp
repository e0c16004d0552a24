// The roads through the state machine that one cell does not show: run requests adding up, boot
// retries, failing validation and ports, resets, cold boot and the stored configuration, the LED
// sequence, a stop while running, and resumes that another program waits on too.
#include "SpineFixture.h"

#include "../../../../Platform/tests/ChildProcess.h"

#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualLed.h"
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/service/OLIXService.h"
#include "Platform/MessageQueue.h"
#include "Platform/PersistentStore.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The platform's endpoint, except that an open port refuses to close (a driver that will not let go).
class StubbornEndpoint : public CCommEndpoint {
public:
    static std::unique_ptr<CCommEndpoint> Make() { return std::make_unique<StubbornEndpoint>(); }

    bool Open() override { return m_port.Open(); }
    // Close succeeds only when no port is open and never closes one, so once Open has succeeded
    // every close fails.
    bool Close() override { return m_port.GetPort() == nullptr; }
    CPort* GetPort() override { return m_port.GetPort(); }
    bool Reconfigure() override { return m_port.Reconfigure(); }
    void RaiseReadPriority() override { m_port.RaiseReadPriority(); }
    CInterfaceManager& Reader() override { return m_port.Reader(); }
    PortEntry& Current() override { return m_port.Current(); }

private:
    CCommPort m_port; // closes for real when the communication manager deletes the endpoint
};

class StateMachineRoads : public testing::Test {
protected:
    // The log capture is made before the service and, in TearDown, released after it.
    void SetUp() override
    {
        m_log = std::make_unique<spinetest::LogCapture>();
        MakeService();
    }
    // A fresh service with a scripted boot manager, its thread not running.
    void MakeService(CommEndpointFactory endpoints = &CCommPort::Make)
    {
        // The old service and the boot manager it owns are destroyed before the new one is built;
        // the factory then points m_boot at the new manager.
        m_service.reset();
        m_service = std::make_unique<COLIXService>(this, endpoints, spinetest::ScriptedBootManager::Into(m_boot));
        m_service->SetActivityMode(eActivityIdle);
    }
    void TearDown() override
    {
        m_service.reset();
        m_log.reset();
    }

    // Bits 16 to 23 of the state word hold the run requests; the tests compare the byte as a
    // whole.
    uint8_t RequestByte() const { return static_cast<uint8_t>(m_service->m_StateWord >> 16); }
    bool ModulePortOpen() const
    {
        // The module port counts as open when the endpoint at the module port's index has a port.
        CCommManager& ports = m_service->m_CommManager;
        return ports.Endpoint(ports.GetModulePortIndex()).GetPort() != nullptr;
    }
    std::filesystem::path RxStateFolder() const { return m_environment.Root() / "Windows" / "OLIXData" / "RxState"; }
    void MakeRxState() { MakeRxStateIn(RxStateFolder()); }
    // Creates Cfg/Config19 holding "saved", which HoldsTheMadeState then looks for.
    static void MakeRxStateIn(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder / "Cfg");
        std::ofstream(folder / "Cfg" / "Config19") << "saved";
    }
    // Whether the state made above is still there. A running receiver saves its own state into the
    // folder again soon after a removal, so the folder itself may well exist.
    static bool HoldsTheMadeState(const std::filesystem::path& folder)
    {
        std::ifstream file(folder / "Cfg" / "Config19");
        std::string text;
        return file && std::getline(file, text) && text == "saved";
    }

    spinetest::SpineEnvironment m_environment;
    std::unique_ptr<spinetest::LogCapture> m_log;
    spinetest::ScriptedBootManager* m_boot = nullptr; // owned by the service
    std::unique_ptr<COLIXService> m_service;
};

TEST_F(StateMachineRoads, RunRequestsAddUpAndTheLastWithdrawalLeavesTheRun)
{
    // Event 1 initialises without opening the module port; event 2 with parameter 1 enters the
    // run. A second request with parameter 3 raises the request byte and logs "Already running".
    // Event 3 with parameters 0 and 1 leaves the run standing, and parameter 3 ends it with the
    // port closed and the lines off.
    m_service->StateMachine(1, 0);
    EXPECT_FALSE(ModulePortOpen());
    m_service->StateMachine(2, 1);
    EXPECT_EQ(m_service->m_State, eHostRun);
    EXPECT_EQ(RequestByte(), 0x05);
    EXPECT_TRUE(ModulePortOpen());
    EXPECT_EQ(m_service->m_CommManager.GetMode(), eCommHost);
    m_service->StateMachine(2, 3);
    EXPECT_EQ(RequestByte(), 0x15);
    EXPECT_TRUE(m_log->WaitFor("SM:Already running"));
    m_service->StateMachine(3, 0);
    m_service->StateMachine(3, 1);
    EXPECT_TRUE(m_log->WaitFor("SM:Still running"));
    EXPECT_EQ(m_service->m_State, eHostRun);
    m_service->StateMachine(3, 3);
    EXPECT_EQ(m_service->m_State, eOff);
    EXPECT_EQ(RequestByte(), 0);
    EXPECT_FALSE(ModulePortOpen());
    EXPECT_EQ(m_service->m_CommManager.GetMode(), eCommOff);
    EXPECT_FALSE(devices::VirtualGnssLines::Powered());
    EXPECT_EQ(ThreadGoFlag, 0u);
}

TEST_F(StateMachineRoads, AnUnknownClientIsIgnored)
{
    m_service->StateMachine(1, 0);
    // Parameter 7 is no known client: the state stays eOff (S:1->1 in the log) and the event is
    // logged as ignored.
    m_service->StateMachine(2, 7);
    EXPECT_EQ(m_service->m_State, eOff);
    EXPECT_TRUE(m_log->WaitFor("SM:Already running"));
    EXPECT_TRUE(m_log->WaitFor("SM:Ignored event E:2/7 S:1->1"));
}

// One validation answer, the state the initialise must end in, and the log line that transition
// writes.
struct ValidationCase {
    spinetest::ScriptedBootManager::Validation validation;
    uint32_t state;
    const char* line;
};

class Validation : public StateMachineRoads, public testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, DecidesWhereInitialisationEnds)
{
    m_boot->validation = GetParam().validation;
    m_service->StateMachine(1, 0);
    EXPECT_EQ(m_service->m_State, GetParam().state);
    EXPECT_TRUE(m_log->WaitFor(GetParam().line));
}

// A valid flash ends in eOff, an invalid one in eError, and one not installed stays
// eUninitialized.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Validation,
    testing::Values(ValidationCase{spinetest::ScriptedBootManager::eFlashValid, eOff, "SM:eUninitialized->eOff"},
                    ValidationCase{spinetest::ScriptedBootManager::eFlashInvalid, eError,
                                   "SM:Flash validate failed eUninitialized->eError"},
                    ValidationCase{spinetest::ScriptedBootManager::eNotInstalled, eUninitialized,
                                   "SM:eUninitialized->eUninitialized (Svc/FW Not Installed!)"}));

TEST_F(StateMachineRoads, ABootThatFailsTwiceIsRetriedWithThePowerOffBetween)
{
    m_service->StateMachine(1, 0);
    // The slice starts after the initialise's line requests, so only the boot's requests are
    // compared.
    const auto before = devices::VirtualGnssLines::Requests().size();
    m_boot->bootFailures = 2;
    m_service->StateMachine(2, 0);
    EXPECT_EQ(m_service->m_State, eHostRun);
    EXPECT_EQ(m_boot->bootAttempts, 3u);
    EXPECT_TRUE(m_log->WaitFor("SM:BootRx: Initialize retry #2"));
    EXPECT_EQ(m_log->Count("SM:BootRx: Initialize retry #", "SM:eOff->eHostRun(Host)"), 2u);
    const auto requests = devices::VirtualGnssLines::Requests();
    const std::vector<std::pair<uint32_t, uint32_t>> road(requests.begin() + static_cast<long>(before), requests.end());
    // Three pairs setting both lines to 1 (one for each attempt), with a pair setting them to 0
    // between attempts.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 1},
                                                                 {1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(road, expected);
}

TEST_F(StateMachineRoads, ABootThatAlwaysFailsEndsInErrorAfterFourAttempts)
{
    m_service->StateMachine(1, 0);
    // 100 failures is more than the attempts allowed, so every attempt fails and the count stops
    // at the service's limit of four.
    m_boot->bootFailures = 100;
    m_service->StateMachine(2, 2);
    EXPECT_EQ(m_service->m_State, eError);
    EXPECT_EQ(m_boot->bootAttempts, 4u);
    EXPECT_TRUE(m_log->WaitFor("SM:Initialize failed"));
    EXPECT_TRUE(m_log->WaitFor("SM:BootRx Failed eOff->eError"));
    EXPECT_EQ(RequestByte(), 0) << "the error state clears every request";
    EXPECT_EQ(devices::VirtualLed::Records().back()[8], 3);
}

TEST_F(StateMachineRoads, AModulePortThatDoesNotOpenEndsInError)
{
    // IUA2: is mapped to a path that does not exist under the root, so opening the module port
    // fails when the run starts.
    m_environment.MapDevice("IUA2:", (m_environment.Root() / "no-such-line").string());
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    EXPECT_EQ(m_service->m_State, eError);
    EXPECT_TRUE(m_log->WaitFor("Port Open IUA2: Result false"));
    EXPECT_TRUE(m_log->WaitFor("SM:BootRx - Failed to open OLIX port"));
}

TEST_F(StateMachineRoads, AModulePortThatDoesNotCloseEndsTheRunInError)
{
    // With StubbornEndpoint the run starts, but withdrawing it cannot close the port.
    MakeService(&StubbornEndpoint::Make);
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    ASSERT_EQ(m_service->m_State, eHostRun);
    m_service->StateMachine(3, 0);
    EXPECT_EQ(m_service->m_State, eError);
    EXPECT_TRUE(m_log->WaitFor("SM:ShutdownRx - Failed to close OLIX port"));
    EXPECT_EQ(m_service->m_pHost, nullptr) << "the error state exits the run mode";
}

TEST_F(StateMachineRoads, AResetWhoseShutdownFailsEntersTheErrorStateWithItsEntryActions)
{
    m_environment.InstallStatusPlugin();
    MakeService(&StubbornEndpoint::Make);
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    ASSERT_EQ(m_service->m_State, eHostRun);
    // A reset with parameter 1 fails its shutdown on the stubborn port, and the error state's
    // entry actions all show: lines off, requests cleared, running event unsignalled, LED 3 and
    // "Error" on the plug-in.
    m_service->StateMachine(6, 1);
    EXPECT_EQ(m_service->m_State, eError);
    EXPECT_EQ(m_boot->bootAttempts, 1u) << "a run whose module port is still open is not entered again";
    EXPECT_EQ(m_service->m_pHost, nullptr);
    EXPECT_FALSE(devices::VirtualGnssLines::Powered());
    EXPECT_EQ(RequestByte(), 0);
    EXPECT_FALSE(spinetest::Signalled("GNSS/Receiver_Running"));
    EXPECT_EQ(spinetest::LastLedCode(), 3);
    EXPECT_EQ(spinetest::PluginStatus(), "Error");
}

TEST_F(StateMachineRoads, AFatalResetAsksForASoftResetOfTheRun)
{
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    // A reset with parameter 2 keeps eHostRun; the effect shows up only as a message on the
    // service's own queue.
    m_service->StateMachine(6, 2);
    EXPECT_EQ(m_service->m_State, eHostRun);
    ServiceEventMessage message{};
    uint32_t size = 0;
    // The running receiver asks for the reset from its own thread.
    ASSERT_TRUE(plat::ReadMsgQueue(m_service->m_hMsgQueueRead, &message, sizeof message, &size, 30000, nullptr));
    EXPECT_EQ(message.event, VQM_EventRxReset);
    EXPECT_EQ(message.parameter, VQM_RxResetSoft);
}

TEST_F(StateMachineRoads, AHardResetDeletesTheReceiverStateAndASoftOneKeepsIt)
{
    MakeRxState();
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    // Parameter 1 leaves the made state; parameter 0, logged as the hard reset, removes it.
    m_service->StateMachine(6, 1);
    EXPECT_EQ(m_service->m_State, eHostRun);
    EXPECT_TRUE(HoldsTheMadeState(RxStateFolder()));
    m_service->StateMachine(6, 0);
    EXPECT_EQ(m_service->m_State, eHostRun);
    EXPECT_TRUE(m_log->WaitFor("SM:eHostRun VQM_RxResetHard"));
    EXPECT_FALSE(HoldsTheMadeState(RxStateFolder()));
}

TEST_F(StateMachineRoads, ColdBootOneClearsTheReceiverStateOnRunEntryAndOtherValuesAreLeft)
{
    MakeRxState();
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    // ColdBoot 2 is left as it is and keeps the state. ColdBoot 1 is cleared to 0 when the run is
    // next entered, and the state is removed.
    ASSERT_EQ(key.SetDword("ColdBoot", 2), plat::ERROR_SUCCESS);
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    uint32_t value = 0;
    ASSERT_EQ(key.GetDword("ColdBoot", value), plat::ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(HoldsTheMadeState(RxStateFolder()));
    m_service->StateMachine(3, 0);
    ASSERT_EQ(key.SetDword("ColdBoot", 1), plat::ERROR_SUCCESS);
    m_service->StateMachine(2, 0);
    ASSERT_EQ(key.GetDword("ColdBoot", value), plat::ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(HoldsTheMadeState(RxStateFolder()));
    EXPECT_TRUE(m_log->WaitFor("Cold boot->RxState Removed"));
}

TEST_F(StateMachineRoads, ColdBootAndTheStoredConfigurationLookInThePersistentStore)
{
    // The service is destroyed before platform.txt changes, so the next one is built with the
    // persistent store turned on.
    m_service.reset();
    std::ofstream(m_environment.Root() / "platform.txt", std::ios::app) << "persistent-store 1\n";
    const auto stored = plat::PersistentStoreFolder() / "Windows" / "OLIXData" / "RxState";
    MakeRxStateIn(stored);
    MakeService();
    CPellowHostManager* platform = CPellowHostManager::GetInstance();
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    ASSERT_EQ(m_service->m_State, eHostRun);
    // The config-missing flag is 0 while the stored state exists and 1 once the cold boot has
    // removed it.
    EXPECT_EQ(platform->GetConfigMissingFlag(), 0) << "the stored configuration was found";
    m_service->StateMachine(3, 0);
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("ColdBoot", 1), plat::ERROR_SUCCESS);
    m_service->StateMachine(2, 0);
    EXPECT_FALSE(HoldsTheMadeState(stored)) << "the cold boot removed the stored receiver state";
    EXPECT_EQ(platform->GetConfigMissingFlag(), 1);
}

TEST_F(StateMachineRoads, AReceiverStateFolderThatIsTheDataRootIsNeverDeleted)
{
    m_service.reset();
    // RX_STATE_DIR is set to a backslash path that the test name treats as the data root. A reset
    // with parameter 0 must leave keep.txt at the root.
    m_environment.SetConfig("RX_STATE_DIR = \"\\\\\"\n");
    MakeService();
    std::ofstream(m_environment.Root() / "keep.txt") << "keep";
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    m_service->StateMachine(6, 0);
    EXPECT_TRUE(std::filesystem::exists(m_environment.Root() / "keep.txt"));
}

TEST_F(StateMachineRoads, LedCodesFollowTheRoadAndNeverRepeat)
{
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    m_service->StateMachine(7, 0);
    std::vector<uint8_t> codes;
    for (const auto& record : devices::VirtualLed::Records()) {
        // Each record must equal MakeLedRecord of its own code byte, and the codes must follow
        // initialise, run and event 7 in exactly this order.
        EXPECT_EQ(record, MakeLedRecord(record[8]));
        codes.push_back(record[8]);
    }
    EXPECT_EQ(codes, (std::vector<uint8_t>{0, 4, 0, 4, 0, 1, 3}));
}

TEST_F(StateMachineRoads, ValidateFlashZeroReinitialisesWithoutValidation)
{
    m_service->StateMachine(1, 0);
    m_boot->validation = spinetest::ScriptedBootManager::eFlashInvalid;
    // Event 9 with parameter 0 re-initialises without validating, so the invalid-flash answer is
    // never used and the state word's top byte stays 0.
    m_service->StateMachine(9, 0);
    EXPECT_EQ(m_service->m_State, eOff) << "no validation ran";
    EXPECT_EQ(m_service->m_StateWord >> 24, 0u);
    EXPECT_TRUE(m_log->WaitFor("SM:eoff->eUninitialized"));
}

TEST_F(StateMachineRoads, FlashInvalidationsReachTheBootManagerWithTheirAddresses)
{
    m_service->StateMachine(1, 0);
    m_service->StateMachine(8, 0);
    m_service->StateMachine(7, 0);
    m_service->StateMachine(10, 0);
    m_service->StateMachine(1, 0);
    m_service->StateMachine(11, 0);
    // The three addresses arrive at the boot manager in call order, and the state ends
    // eUninitialized.
    EXPECT_EQ(m_boot->invalidated, (std::vector<uint32_t>{0, 0x1000000, 0x48}));
    EXPECT_EQ(m_service->m_State, eUninitialized);
}

TEST_F(StateMachineRoads, StoppingWhileRunningTakesTheReceiverDown)
{
    m_service->StateMachine(1, 0);
    m_service->StateMachine(2, 0);
    ASSERT_NE(m_service->m_pHost, nullptr);
    // Stop, called while in eHostRun, must delete the host, power the lines off, end the sensor
    // host's thread and return the state to eUninitialized.
    m_service->Stop();
    EXPECT_EQ(m_service->m_pHost, nullptr);
    EXPECT_FALSE(devices::VirtualGnssLines::Powered());
    EXPECT_FALSE(m_service->m_pSensorHost->HasThread());
    EXPECT_EQ(m_service->m_State, eUninitialized);
    EXPECT_EQ(ThreadGoFlag, 0u);
}

// Another program waiting on the service's named resume event takes its one signal; the rangefinder
// host still learns of every resume, so that it resets the accessory's USB port before it opens the
// rangefinder again.
TEST_F(StateMachineRoads, TheRangefinderHostSeesEveryResumeThatAnotherProgramWaitsOn)
{
    // Polls until the log holds exactly `times` resume lines from the rangefinder host.
    const auto resumeSeen = [&](size_t times) {
        return spinetest::Eventually(
            [&] { return m_log->CountContaining("CLaserHost::HandleCustomEvent - saw GNSS resume event") == times; });
    };
    const auto resumeTakenByAnotherProgram = [&] {
        // A child process waits up to 30 s on the named resume event and must exit 0 once event 5
        // with parameter 1 signals it; an ASSERT here ends only the lambda.
        olixtest::ChildProcess waiter({OLIX_EVENT_TOOL, "wait", "GNSS/Receiver_Resumed", "30000"});
        ASSERT_TRUE(waiter.Started());
        m_service->StateMachine(5, 1);
        EXPECT_EQ(waiter.Wait(), 0);
    };
    // Before the initialise no host thread runs: the other program is the only one there to take it.
    resumeTakenByAnotherProgram();
    m_service->StateMachine(1, 0);
    // The count reaches one only after the initialise, for the resume sent before any host thread
    // ran.
    EXPECT_TRUE(resumeSeen(1));
    // A run suspended and resumed, the host waiting beside the other program.
    m_service->StateMachine(2, 0);
    // Event 5 with parameter 0 suspends the run; the resume then returns it to eHostRun.
    m_service->StateMachine(5, 0);
    ASSERT_EQ(m_service->m_State, eSuspended);
    resumeTakenByAnotherProgram();
    EXPECT_EQ(m_service->m_State, eHostRun);
    EXPECT_TRUE(resumeSeen(2));
}

} // namespace
