/*
 * Follows the module's power and boot-source lines through a process-wide observer, and on each
 * power-on runs one boot on a new thread over the registered serial line. PowerOn builds a fresh
 * ROM and monitor from the settings stored under m_lock. Run copies what it needs under the lock
 * and then works without it. The boot either runs the ROM and the program its jump lands in, or
 * starts from flash; a started application is kept alive until switch-off. PowerOff raises m_off,
 * wakes the thread and joins it, as the destructor does after clearing the observer.
 */
#include "Devices/VirtualModuleBoot.h"

#include "Devices/VirtualGnssLines.h"
#include "Platform/Thread.h"

namespace devices {

std::unique_ptr<VirtualModuleBoot> VirtualModuleBoot::Install(const std::string& bootPort)
{
    auto line = VirtualSerialLine::Create();
    line->RegisterAs(bootPort);
    std::unique_ptr<VirtualModuleBoot> boot(new VirtualModuleBoot(std::move(line)));
    // The observer holds a raw pointer to the boot object, which is why the destructor clears it
    // before anything else.
    VirtualGnssLines::SetObserver([self = boot.get()](uint32_t function, uint32_t value) { self->OnLine(function, value); });
    return boot;
}

VirtualModuleBoot::VirtualModuleBoot(std::shared_ptr<VirtualSerialLine> line) : m_line(std::move(line)) {}

VirtualModuleBoot::~VirtualModuleBoot()
{
    VirtualGnssLines::SetObserver(nullptr);
    PowerOff();
}

void VirtualModuleBoot::SetRomFault(VirtualBootRom::Fault fault)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_romFault = fault;
}

void VirtualModuleBoot::SetMonitorFaults(VirtualBootMonitor::Faults faults)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_monitorFaults = faults;
}

void VirtualModuleBoot::SetBoardTable(uint8_t table, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_boardTables[table] = std::move(bytes);
}

void VirtualModuleBoot::SetBoardTableSource(uint8_t tables, BoardTableSource source)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sourceTables = tables;
    m_boardTableSource = std::move(source);
}

void VirtualModuleBoot::SetApplication(Application application)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_application = std::move(application);
}

void VirtualModuleBoot::SetPaced(bool paced)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_paced = paced;
}

void VirtualModuleBoot::OnLine(uint32_t function, uint32_t value)
{
    // The boot-source level is only recorded here and read at the next power-on: 0 boots the ROM,
    // any other value starts from flash.
    if (function == kBootSourceLine) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bootSource = value;
    } else if (function == VirtualGnssLines::kPowerLine) {
        // A power value of 0 switches off; any other value switches on.
        if (value == 0)
            PowerOff();
        else
            PowerOn(m_bootSource == 0);
    }
}

void VirtualModuleBoot::PowerOn(bool fromRom)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A second power-on while powered is ignored: the running boot keeps its ROM, monitor and
    // thread.
    if (m_powered)
        return;
    m_powered = true;
    m_off = false;
    m_rom = std::make_shared<VirtualBootRom>(m_romFault);
    m_monitor = std::make_shared<VirtualBootMonitor>(m_monitorFaults);
    // The source is asked only for tables 1..m_sourceTables that have no explicit entry; the
    // explicit tables are then all set. For example, with m_sourceTables 3 and table 2 set
    // explicitly, the source is asked for 1 and 3.
    for (uint8_t table = 1; m_boardTableSource && table <= m_sourceTables; ++table)
        if (!m_boardTables.count(table))
            if (std::vector<uint8_t> bytes = m_boardTableSource(table); !bytes.empty())
                m_monitor->SetBoardTable(table, std::move(bytes));
    for (const auto& [table, bytes] : m_boardTables)
        m_monitor->SetBoardTable(table, bytes);
    m_thread = std::thread([this, fromRom] { Run(fromRom); });
}

void VirtualModuleBoot::PowerOff()
{
    // The thread is moved out under the lock but joined outside it, because Run takes m_lock to
    // wait for switch-off; joining while holding it would block both.
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_powered = false;
        m_off = true;
        thread = std::move(m_thread);
    }
    m_switchedOff.notify_all();
    if (thread.joinable())
        thread.join();
    // Set after the join, so the thread's own final m_state store cannot overwrite it.
    m_state = State::eOff;
}

void VirtualModuleBoot::Run(bool fromRom)
{
    plat::SetCurrentThreadName("ModuleBoot");
    std::shared_ptr<VirtualBootRom> rom;
    std::shared_ptr<VirtualBootMonitor> monitor;
    bool paced = false;
    Application application;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        rom = m_rom;
        monitor = m_monitor;
        paced = m_paced;
        application = m_application;
    }
    BootLine line(*m_line, m_off);
    line.SetPaced(paced);
    // Stays halted when the ROM gives no jump or the jump lands outside every loaded section.
    State end = State::eHalted;
    uint32_t version = 0;
    if (fromRom) {
        m_state = State::eRom;
        const std::optional<uint32_t> jump = rom->Run(line);
        const LoadedSection* program = jump ? rom->SectionAt(*jump) : nullptr;
        const uint8_t* header = program ? VirtualBootMonitor::ImageHeader(program->bytes) : nullptr;
        // Header word 2 equal to kMiniMonitor picks the mini monitor, which starts from flash
        // without needing a boot loader there.
        if (header && VirtualBootMonitor::HeaderWord(header, 2) == kMiniMonitor) {
            end = StartFromFlash(line, false, version);
        } else if (program) {
            m_state = State::eMonitor;
            const VirtualBootMonitor::Exit exit = monitor->Run(line);
            // Only the monitor's eRunApp exit counts as running; the version comes from the
            // monitor.
            end = exit == VirtualBootMonitor::Exit::eRunApp ? State::eRunning : State::eHalted;
            version = monitor->RunVersion();
        }
    } else {
        end = StartFromFlash(line, true, version);
    }
    m_state = end;
    if (end == State::eRunning && application) {
        // The handle the application returns keeps it alive; leaving this scope at the return
        // destroys it.
        const std::shared_ptr<void> running = application(m_line->FarEnd(), version);
        // The application runs until the module is switched off; nothing to do meanwhile.
        std::unique_lock<std::mutex> guard(m_lock);
        // m_off is raised under the same lock before the notify, so the predicate catches a
        // switch-off that came before this wait.
        m_switchedOff.wait(guard, [&] { return m_off.load(); });
        return;
    }
    // A module that runs its image or halted keeps quiet on its boot port until it is switched off.
    uint8_t ignored;
    // Reads and drops bytes in 100 ms slices, so switch-off is noticed within about that time.
    while (!line.Off())
        (void)line.ReadExact(&ignored, 1, std::chrono::milliseconds(100));
}

VirtualModuleBoot::State VirtualModuleBoot::StartFromFlash(BootLine& line, bool needsBootLoader, uint32_t& version)
{
    VirtualFlash flash;
    // A slot counts only when marked valid and its image yields a header.
    const auto valid = [](VirtualFlash::Slot& slot) { return slot.valid && VirtualBootMonitor::ImageHeader(slot.image); };
    if (needsBootLoader && !valid(flash.BootLoader()))
        return State::eHalted;
    // The acknowledgement goes out before the application is checked, so a module with no valid
    // application still acknowledges, then halts.
    if (!line.Write(VirtualBootMonitor::Frame(0xA3, {1})))
        return State::eHalted;
    if (!valid(flash.Application()))
        return State::eHalted;
    // The version passed to the application is header word 3 of the application image.
    version = VirtualBootMonitor::HeaderWord(VirtualBootMonitor::ImageHeader(flash.Application().image), 3);
    return State::eRunning;
}

uint32_t VirtualModuleBoot::RomSectionLoads()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Counts of the latest power-on's ROM; 0 before any power-on.
    return m_rom ? m_rom->SectionLoads() : 0;
}

uint32_t VirtualModuleBoot::MonitorDataFrames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_monitor ? m_monitor->DataFrames() : 0;
}

std::vector<uint8_t> VirtualModuleBoot::MonitorRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_monitor ? m_monitor->Requests() : std::vector<uint8_t>{};
}

} // namespace devices
