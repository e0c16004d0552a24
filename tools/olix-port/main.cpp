// olix-port: opens one port of the port table by its index, as the service would, shows its settings,
// writes to it and reads from it. For trying a module, a client or a cable by hand or from a script.
#include "Devices/BoardDriver.h"
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/comms/SerialHandler.h"
#include "PortTool.h"
#include "Platform/ProgramOptions.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Printed after every argument error that ParseOptions reports, following the reason.
const char kUsage[] =
    "usage: olix-port [--root DIR] PORT [--boot] [--write TEXT] [--read N] [--timeout MS]\n"
    "  PORT          the port's index in the port table: 0..6 are PORT1..PORT7 of PortConfig.txt,\n"
    "                7 is PORT0 (the GNSS module)\n"
    "  --boot        open with the boot settings (115200 bits/s, no parity) instead of the table's\n"
    "  --write TEXT  write TEXT once open (\\r, \\n, \\t, \\\\ and \\xHH are understood)\n"
    "  --read N      wait for N bytes (at most MS milliseconds, default 5000) and print them\n"
    "Prints the port's table line and the settings it was opened with, then \"open\" and what was read.\n"
    "Device names map to host serial lines through devices.txt in the data root; board channels\n"
    "(type GPSer2) are pseudo-terminals linked as vqm/COM2, vqm/COM3, vqm/COM4 and vqm/GNP2.\n";

} // namespace

int main(int argc, char** argv)
{
    // A non-negative result means the shared option handling already dealt with the arguments
    // (help, or a usage error reported with status 2) and the tool ends with it; otherwise --root
    // has been taken out of argv.
    if (int exitCode = plat::TakeProgramOptions(argc, argv, "olix-port", kUsage, 2); exitCode >= 0)
        return exitCode;
    std::string error;
    olixport::Options options;
    if (!olixport::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "olix-port: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    devices::BoardDriver::Register();
    CCommPort endpoint; // its reader stays detached: this tool reads the port itself
    // A reference into the endpoint, so the assignment below replaces the settings that Open will
    // use.
    PortEntry& settings = endpoint.Current();
    // ParseOptions has already limited the index to below kPortCount.
    settings = *PortConfiguration::GetInstance()->Entry(options.port);
    // --boot overrides only the speed and parity; every other field keeps the table's value.
    if (options.boot) {
        settings.baudIndex = kBaudIndex115200;
        settings.parityIndex = 0;
    }
    // Printed after the --boot override, so the report shows what Open actually uses.
    std::fputs(olixport::Describe(options.port, settings).c_str(), stdout);
    // The settings lines are already out, so a failed open still shows what was tried.
    if (!endpoint.Open()) {
        std::fprintf(stderr, "olix-port: port %u does not open\n", options.port);
        return 1;
    }
    std::puts("open");
    // Flushed so a script that waits for "open" sees it before anything is written or read.
    std::fflush(stdout);

    CPort& port = *endpoint.GetPort();
    // An empty --write text sends nothing.
    if (!options.write.empty() &&
        !port.Write(reinterpret_cast<const uint8_t*>(options.write.data()), static_cast<uint32_t>(options.write.size()))) {
        std::fputs("olix-port: the write was refused\n", stderr);
        return 1;
    }
    if (options.read > 0) {
        std::string got = olixport::ReadBytes(port, options.read, options.timeoutMs);
        // Written with fwrite so received NUL bytes are printed too.
        std::fwrite(got.data(), 1, got.size(), stdout);
        std::fflush(stdout);
        // What did arrive is printed first; a short read then ends the tool with status 1.
        if (got.size() < options.read) {
            std::fprintf(stderr, "olix-port: %zu of %u bytes arrived\n", got.size(), options.read);
            return 1;
        }
    }
    // The exit status depends on Close even when every write and read succeeded.
    return endpoint.Close() ? 0 : 1;
}
