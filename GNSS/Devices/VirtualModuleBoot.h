#pragma once
// The boot side of the virtual GNSS module: a serial line registered as the module's boot port, and
// the module's response to its lines on "GNS1:". Switched on (power line 0) with the boot-source line
// (5) low, it runs its boot ROM on the boot port; when the script's jump lands in what the script
// loaded, the program there runs: the mini monitor (an image with identifier kMiniMonitor)
// acknowledges and starts the application from flash, anything else is the full boot monitor, which
// keeps its flash under the data root. Switched on with the boot-source line high, the boot loader in
// flash (when there is a valid one) acknowledges and starts the application. Switching off ends any.
// A module given an application runs it on the same line once started, told the started image's
// version; until then it keeps quiet.
#include "Devices/VirtualBootMonitor.h"
#include "Devices/VirtualBootRom.h"
#include "Devices/VirtualSerialLine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace devices {

class VirtualModuleBoot {
public:
    static constexpr uint32_t kBootSourceLine = 5;
    static constexpr uint32_t kMiniMonitor = 0x4D4D;
    enum class State { eOff, eRom, eMonitor, eRunning, eHalted };

    // Registers the boot port under `bootPort` and follows "GNS1:" until destroyed.
    static std::unique_ptr<VirtualModuleBoot> Install(const std::string& bootPort);
    ~VirtualModuleBoot();
    VirtualModuleBoot(const VirtualModuleBoot&) = delete;
    VirtualModuleBoot& operator=(const VirtualModuleBoot&) = delete;

    // What runs the started application on the module's end of the line until the module is
    // switched off: made with the line and the image's version, destroyed at switch-off.
    using Application = std::function<std::shared_ptr<void>(plat::Device& line, uint32_t version)>;
    void SetApplication(Application application);

    // Take effect at the next power-on.
    void SetRomFault(VirtualBootRom::Fault fault);
    void SetMonitorFaults(VirtualBootMonitor::Faults faults);
    void SetBoardTable(uint8_t table, std::vector<uint8_t> bytes);
    // Asked at each power-on for the tables not set above; an empty answer leaves a table out.
    using BoardTableSource = std::function<std::vector<uint8_t>(uint8_t table)>;
    void SetBoardTableSource(uint8_t tables, BoardTableSource source);
    // Bytes take the time the port end's speed gives them on a real line.
    void SetPaced(bool paced);

    // What "GNS1:" does; tests may call them directly.
    void PowerOn(bool fromRom);
    void PowerOff();

    State CurrentState() const { return m_state.load(); }
    VirtualSerialLine& Line() { return *m_line; }
    // Of the current or last power-on.
    uint32_t RomSectionLoads();
    uint32_t MonitorDataFrames();
    std::vector<uint8_t> MonitorRequests();

private:
    explicit VirtualModuleBoot(std::shared_ptr<VirtualSerialLine> line);
    void OnLine(uint32_t function, uint32_t value);
    void Run(bool fromRom);
    // Acknowledges (0xA3, accepted) and starts the application from flash when it is valid.
    State StartFromFlash(BootLine& line, bool needsBootLoader, uint32_t& version);

    std::shared_ptr<VirtualSerialLine> m_line;
    std::mutex m_lock; // the settings, the current ROM and monitor, the thread
    VirtualBootRom::Fault m_romFault = VirtualBootRom::Fault::eNone;
    VirtualBootMonitor::Faults m_monitorFaults;
    std::map<uint8_t, std::vector<uint8_t>> m_boardTables;
    uint8_t m_sourceTables = 0;
    BoardTableSource m_boardTableSource;
    bool m_paced = false;
    Application m_application;
    bool m_powered = false;
    uint32_t m_bootSource = 0;
    std::shared_ptr<VirtualBootRom> m_rom;
    std::shared_ptr<VirtualBootMonitor> m_monitor;
    std::atomic<bool> m_off{true};
    std::condition_variable m_switchedOff; // under m_lock: m_off was raised
    std::atomic<State> m_state{State::eOff};
    std::thread m_thread;
};

} // namespace devices
