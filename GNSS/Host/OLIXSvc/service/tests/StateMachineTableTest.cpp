// Every (state, event, parameter) cell of the receiver state machine: the next state, the state word
// and its registry copy, and the entry actions of the state it reaches (the named events, the LED
// record, the status plug-in, module power and the run-mode runner), with balanced unattended mode.
#include "SpineFixture.h"

#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualLed.h"
#include "Host/OLIXSvc/service/OLIXService.h"
#include "Platform/Event.h"
#include "Platform/Power.h"
#include "Platform/Registry.h"
#include "Platform/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// 24: One handled cell range: for `event`, any parameter from `parameterFrom` to `parameterTo`
// inclusive leads to `next`.
constexpr uint32_t kAnyParameter = 0xFFFF;

struct Rule {
    uint32_t event;
    uint32_t parameterFrom;
    uint32_t parameterTo;
    uint32_t next;
};

// The handled cells of each state; every other cell keeps the state.
std::vector<Rule> RulesOf(uint32_t state)
{
    // For example, eOff with event 2 and parameter 0 to 3 goes to eHostRun, but parameter 4 or 255
    // matches no rule and keeps eOff.
    switch (state) {
    case eUninitialized: return {{1, 0, 0, eOff}, {7, 0, 255, eError}, {9, 0, 1, eUninitialized}};
    case eOff:
        return {{1, 1, 1, eUninitialized}, {2, 0, 3, eHostRun}, {7, 0, 255, eError}, {8, 0, 255, eUninitialized},
                {9, 0, 1, eOff},           {10, 0, 255, eUninitialized},           {11, 0, 255, eUninitialized}};
    case eHostRun: // entered by the run request of client 0
        return {{1, 1, 1, eUninitialized}, {3, 0, 0, eOff}, {5, 0, 0, eSuspended}, {6, 0, 255, eHostRun},
                {7, 0, 255, eError}};
    case eError:
        return {{5, 0, 0, eSuspendError}, {8, 0, 255, eUninitialized}, {10, 0, 255, eUninitialized},
                {11, 0, 255, eUninitialized}};
    case eSuspended: return {{5, 1, 1, eHostRun}};
    case eSuspendError: return {{5, 1, 1, eOff}};
    default: return {};
    }
}

// Returns the first matching rule's state, else the current one: eSuspended with event 5 and
// parameter 0 matches nothing and stays eSuspended.
uint32_t Expected(uint32_t state, uint32_t event, uint32_t parameter)
{
    for (const Rule& rule : RulesOf(state))
        if (rule.event == event && parameter >= rule.parameterFrom && parameter <= rule.parameterTo)
            return rule.next;
    return state;
}

// Indexed by the state's value in the order CellName lists, so eHostRun (2) gives 2, eError (4)
// gives 8, and both suspended states give 9; this is the state word's low byte.
uint8_t StatusCode(uint32_t state)
{
    static constexpr uint8_t kCodes[] = {0, 1, 2, 3, 8, 9, 9};
    return kCodes[state];
}

// The expected byte 8 of the last LED record: only eHostRun and eError have codes of their own.
uint8_t LedCodeOf(uint32_t state)
{
    return state == eHostRun ? 1 : state == eError ? 3 : 0;
}

const char* PluginStatusOf(uint32_t state)
{
    return state == eHostRun ? "Initialising..." : state == eError ? "Error" : "Disconnected";
}

struct Cell {
    uint32_t state;
    uint8_t event;
    uint8_t parameter;
};

// Each test gets a fresh m_environment, so the registry, signals and device records start empty
// for every cell.
class StateMachineCell : public testing::TestWithParam<Cell> {
protected:
    // Brings a fresh service, its thread not running, to `state` through the events that lead there.
    void DriveTo(COLIXService& service, uint32_t state)
    {
        service.SetActivityMode(eActivityIdle);
        switch (state) {
        // Each road follows RulesOf: eUninitialized goes to eOff by event 1 with parameter 0, eOff
        // to eHostRun by 2, eHostRun to eSuspended by 5 with 0, any handled state to eError by 7.
        case eOff: service.StateMachine(1, 0); break;
        case eHostRun: service.StateMachine(1, 0), service.StateMachine(2, 0); break;
        // No rule leads to eUnusedState, so it is set directly and the state word rewritten to
        // match.
        case eUnusedState: service.m_State = eUnusedState, service.WriteStateValue(); break;
        case eError: service.StateMachine(7, 0); break;
        case eSuspended: service.StateMachine(1, 0), service.StateMachine(2, 0), service.StateMachine(5, 0); break;
        case eSuspendError: service.StateMachine(7, 0), service.StateMachine(5, 0); break;
        default: break;
        }
        // A fatal assertion here only returns from DriveTo, so a failed road still runs the test
        // and fails its later checks.
        ASSERT_EQ(service.m_State, state);
        (void)spinetest::Signalled("GNSS:InitialOffState"); // takes the auto-reset signals of the road here
        (void)spinetest::Signalled("GNSS/Receiver_Resumed");
    }

    spinetest::SpineEnvironment m_environment;
};

TEST_P(StateMachineCell, LeadsToItsStateAndPublishesIt)
{
    const Cell cell = GetParam();
    m_environment.InstallStatusPlugin();
    auto service = std::make_unique<COLIXService>(&cell);
    // The cells are the service's own: without the sensor hosts no host thread starts and stops with
    // each initialise, which only costs time here.
    service->m_pSensorHost.reset();
    service->m_pLaserHost.reset();
    DriveTo(*service, cell.state);
    // Counted before the step, so the later comparison sees only records sent by the step itself.
    const auto ledsBefore = devices::VirtualLed::Records().size();

    // StateMachine returns 1 for every cell, handled or ignored.
    EXPECT_EQ(service->StateMachine(cell.event, cell.parameter), 1u);

    const uint32_t next = Expected(cell.state, cell.event, cell.parameter);
    EXPECT_EQ(service->m_State, next);
    const uint32_t word = service->m_StateWord;
    // The word packs the status code in the low byte, a running bit at bit 16 and the
    // validate-flash byte at the top.
    EXPECT_EQ(word & 0xFF, StatusCode(next));
    EXPECT_EQ((word >> 16) & 1, next == eHostRun ? 1u : 0u) << "running bit";
    // Only event 9 with parameter 0 in eUninitialized or eOff clears the top byte: eOff with event
    // 9 and parameter 1 also stays eOff but keeps it at 1.
    const bool validateCleared = cell.event == 9 && cell.parameter == 0 &&
                                 (cell.state == eUninitialized || cell.state == eOff);
    EXPECT_EQ(word >> 24, validateCleared ? 0u : 1u) << "validate-flash byte";
    uint32_t published = 0;
    plat::RegKey key;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.GetDword("OLIXState", published), plat::ERROR_SUCCESS);
    // The registry value must equal the in-memory word bit for bit.
    EXPECT_EQ(published, word);

    // eOff is freshly initialised when reached by event 1 from eUninitialized, by event 9 with
    // parameter 0 or 1 from eOff, or from eSuspendError, whose one handled cell (event 5,
    // parameter 1) leads to eOff.
    const bool initialised = next == eOff && ((cell.state == eUninitialized && cell.event == 1) ||
                                              (cell.state == eOff && cell.event == 9 && cell.parameter <= 1) ||
                                              cell.state == eSuspendError);
    EXPECT_EQ(spinetest::Signalled("GNSS:InitialOffState"), initialised);
    // Event 5 with parameter 1 signals Resumed in every state, even in those where RulesOf keeps
    // the state.
    EXPECT_EQ(spinetest::Signalled("GNSS/Receiver_Resumed"), cell.event == 5 && cell.parameter == 1);
    // The LED, plugin and running checks are left out for eUnusedState.
    if (cell.state != eUnusedState) {
        EXPECT_EQ(spinetest::Signalled("GNSS/Receiver_Running"), next == eHostRun);
        const auto leds = devices::VirtualLed::Records();
        ASSERT_FALSE(leds.empty());
        EXPECT_EQ(leds.back()[8], LedCodeOf(next));
        EXPECT_EQ(spinetest::PluginStatus(), PluginStatusOf(next));
        // Events 6 and 9 can keep the state and still act (eHostRun on 6, eUninitialized and eOff
        // on 9), so they are left out of this count check.
        if (next == cell.state && cell.event != 6 && cell.event != 9) {
            EXPECT_EQ(leds.size(), ledsBefore) << "an ignored or idle cell sends no LED record";
        }
    }
    EXPECT_EQ(devices::VirtualGnssLines::Powered(), next == eHostRun) << "the module is powered only in a run";
    EXPECT_EQ(service->m_pHost != nullptr, next == eHostRun) << "the runner exists only in a run";
    // A depth of 0 means every unattended-mode entry during the step was matched by a leave.
    EXPECT_EQ(plat::UnattendedModeDepth(), 0);
}

// Seven states, events 0 to 12 and six parameters give 546 cells; parameters 0 to 4 and 255 hit
// both ends of every rule range; the loop relies on the states being numbered contiguously.
std::vector<Cell> AllCells()
{
    std::vector<Cell> cells;
    for (uint32_t state = eUninitialized; state <= eSuspendError; ++state)
        for (uint8_t event = 0; event <= 12; ++event)
            for (uint8_t parameter : {0, 1, 2, 3, 4, 255})
                cells.push_back({state, event, parameter});
    return cells;
}

// Gives unique names such as "Off_E2_P3" for {eOff, 2, 3}; kStates must follow the state values.
std::string CellName(const testing::TestParamInfo<Cell>& info)
{
    static constexpr const char* kStates[] = {"Uninitialized", "Off", "HostRun", "Unused",
                                              "Error", "Suspended", "SuspendError"};
    return std::string(kStates[info.param.state]) + "_E" + std::to_string(info.param.event) + "_P" +
           std::to_string(info.param.parameter);
}

INSTANTIATE_TEST_SUITE_P(Every, StateMachineCell, testing::ValuesIn(AllCells()), CellName);

} // namespace
