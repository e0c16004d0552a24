// Flashing a 4 MB application image into the virtual module through its boot monitor, with the
// boot line paced at the speed the port has set: the script download at 115200 baud, the image at
// the monitor's 923076. The time per iteration is the whole FlashImage call; the counters set it
// against the line's own limit for the bytes of the data frames (ten bit times per byte).
#include "Devices/VirtualModuleBoot.h"
#include "Host/OLIXSvc/boot/AisBootHost.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"
#include "Host/OLIXSvc/boot/tests/BootImages.h"
#include "Platform/DataRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr uint32_t kImageSize = 4u << 20;

void FlashFourMegabytes(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "olix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || !plat::SetDataRoot(pattern)) {
        state.SkipWithError("no data root");
        return;
    }
    auto module = devices::VirtualModuleBoot::Install("COM9:");
    module->SetPaced(true);
    const auto image = boottest::Image(kImageSize, devices::VirtualBootMonitor::kDdrBase);
    const std::vector<uint8_t> script = boottest::MonitorScript().Data();
    for (auto _ : state) {
        CSerialHandler port;
        if (!port.Open(9, 115200, 8, 0, 0, "COM")) {
            state.SkipWithError("the boot port does not open");
            break;
        }
        module->PowerOn(true);
        CAisBootHost host(port, nullptr);
        CMonitorSession session;
        if (host.Boot(script.data(), static_cast<uint32_t>(script.size())) != 1 ||
            !session.Open(&port, nullptr, nullptr) || session.GetMemoryReport() != 0) {
            state.SkipWithError("the monitor does not start");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const uint32_t result = session.FlashImage(nullptr, image.data(), kImageSize, true, 0x1000000, 240000);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result != 0)
            state.SkipWithError("the flash failed");
        session.CloseLink();
        module->PowerOff();
        (void)port.Close();
    }
    const uint32_t frames = (kImageSize + 16383) / 16384;
    const double frameBytes = kImageSize + frames * (7.0 + 8.0); // framing and the data header of each frame
    state.counters["line_limit_s"] = frameBytes * 10 / CMonitorSession::kMonitorBaud;
    state.counters["image_bytes"] = kImageSize;
    std::filesystem::remove_all(pattern);
}

BENCHMARK(FlashFourMegabytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
