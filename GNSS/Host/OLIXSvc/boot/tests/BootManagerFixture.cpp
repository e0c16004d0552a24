/*
 * Sets up a communication manager whose only port, COM9, is both the module port and the boot
 * port, and registers the virtual GNS1 lines and the virtual module behind COM9. NewRun replaces
 * the boot manager and configures it with the platform singleton, the build's image folder, the
 * shared stop flag, and callbacks that store log lines and progress pairs under one mutex.
 * SetFamily writes the product number into platform.txt and drops the platform singleton, so
 * NewRun must follow it for the new family to take effect.
 */
#include "BootManagerFixture.h"

#include "Devices/VirtualGnssLines.h"
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Platform/PathMapper.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace boottest {

namespace {

// The boot port and the module port alike, as in the service's default table.
const PortEntry kBootPort = {9, kBaudIndex115200, 3, 0, 0, eFlowNone, ePortTypeSerial, eProtocolOLIX, eProtocolOLIX,
                             0, "COM", ePortFlagModule | ePortFlagBoot};

} // namespace

BootManagerFixture::BootManagerFixture() : ports(nullptr, std::span<const PortEntry>(&kBootPort, 1), &CCommPort::Make)
{
    devices::VirtualGnssLines::Register();
    module = devices::VirtualModuleBoot::Install("COM9:");
    // The family is set before the first NewRun, so the first manager is configured with a
    // platform instance for family 1.
    SetFamily(1);
    NewRun();
}

BootManagerFixture::~BootManagerFixture()
{
    // A failure is read with the boot lines that led to it.
    if (HasFailure())
        for (const std::string& line : Lines())
            std::cerr << line << "\n";
    module.reset();
    CPellowHostManager::DeleteInstance();
}

void BootManagerFixture::SetFamily(uint32_t family)
{
    std::ofstream(root.Path() / "platform.txt") << "product " << family << "\n";
    CPellowHostManager::DeleteInstance();
}

void BootManagerFixture::NewRun()
{
    // Lines and progress are not cleared here: they build up across runs, which is why tests
    // compare counts taken before and after.
    manager = std::make_unique<HookedBootManager>(&ports, &session);
    BootManagerSettings settings;
    settings.host = CPellowHostManager::GetInstance();
    const auto keep = [this](const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
    };
    settings.log = keep;
    settings.logError = keep;
    settings.progress = [this](uint32_t stage, uint32_t percent) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_progress.emplace_back(stage, percent);
        }
        // onProgress is called after the lock is released, so a callback that sets stop or calls
        // Lines or Progress cannot deadlock on the non-recursive mutex.
        if (onProgress)
            onProgress(stage, percent);
    };
    settings.folder = OLIX_BOOT_IMAGES;
    settings.stop = BootStop(&stop);
    manager->Configure(settings);
}

std::vector<std::string> BootManagerFixture::Lines()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

bool BootManagerFixture::Logged(const std::string& line)
{
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t BootManagerFixture::Count(const std::string& prefix)
{
    const auto lines = Lines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

std::vector<std::pair<uint32_t, uint32_t>> BootManagerFixture::Progress()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_progress;
}

std::vector<uint8_t> BootManagerFixture::BuiltApplication()
{
    std::ifstream file(std::string(OLIX_BOOT_IMAGES) + "/OLIXAppN.b0", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void BootManagerFixture::PlaceFirmware(const std::string& platformPath,
                                       std::vector<uint8_t> (*edit)(std::vector<uint8_t>))
{
    std::vector<uint8_t> image = BuiltApplication();
    if (edit)
        image = edit(std::move(image));
    // The folder is everything before the last backslash: "\fw\OLIXAppN.b0" gives "\fw". With no
    // backslash, substr keeps the whole path.
    const auto cut = platformPath.find_last_of('\\');
    ASSERT_TRUE(plat::CreateFolder(platformPath.substr(0, cut)));
    // The path is given to plat::OpenStream unchanged, in the platform form the registry would
    // name.
    std::FILE* file = plat::OpenStream(platformPath, "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    std::fclose(file);
}

} // namespace boottest
