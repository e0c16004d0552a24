// Break mode and monitor mode by hand, exactly as the README shows them: the shell blocks of its
// section "Break and monitor mode by hand" are read from README.md and run by bash in processes of
// their own, around the service in its own process: the PortConfig.txt and devices.txt lines before
// it starts, then the line break (olix-event), the status frame, the monitor line, a file transfer
// and the way back (olix-monitor, the PC's side) on the line's pseudo-terminal.
#include "ServiceProcess.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace e2etest {
namespace {

namespace fs = std::filesystem;

// The bodies of the "```sh" blocks of one README section.
std::vector<std::string> ReadmeBlocks(const std::string& title)
{
    std::ifstream in(README, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t start = text.find("\n## " + title + "\n");
    if (start == std::string::npos)
        return {};
    const std::string section = text.substr(start, text.find("\n## ", start + 1) - start);
    std::vector<std::string> blocks;
    for (size_t at = section.find("```sh\n"); at != std::string::npos; at = section.find("```sh\n", at)) {
        at += 6;
        const size_t end = section.find("```\n", at);
        if (end == std::string::npos)
            break;
        blocks.push_back(section.substr(at, end - at));
        at = end;
    }
    return blocks;
}

// Runs a block as the README's reader would: bash stopping at the first failing command, in `folder`,
// with $b the build folder of the tools and $OLIX_ROOT the test's data root.
int RunBlock(const std::string& block, const fs::path& folder, std::string& output)
{
    const std::string script = "exec 2>&1\ncd '" + folder.string() + "'\nb='" + fs::path(TOOLS_BIN).parent_path().string() +
                               "'\n" + block;
    return olixtest::RunChild({"/bin/bash", "-e", "-c", script}, &output);
}

TEST(BreakByHand, TheReadmeWayReachesMonitorModeAndTransfersAFile)
{
    olixtest::TempDataRoot root;
    const std::vector<std::string> blocks = ReadmeBlocks("Break and monitor mode by hand");
    ASSERT_EQ(blocks.size(), 2u) << "the README section and its two blocks";
    ServiceProcess service(root.Path(), "", kMovingSky);
    const fs::path pc = root.Path() / "pc-side";
    fs::create_directories(pc);

    std::string output;
    ASSERT_EQ(RunBlock(blocks[0], pc, output), 0) << output;
    ASSERT_TRUE(service.StartReceiver());
    ASSERT_EQ(RunBlock(blocks[1], pc, output), 0) << output << service.Log();

    // What the tools printed: the status text with the port's normal settings, then each step.
    EXPECT_NE(output.find("PRODUCT,"), std::string::npos) << output;
    EXPECT_NE(output.find(";PORT,5,38400,38400,8,1,N,T;"), std::string::npos) << output;
    EXPECT_NE(output.find(";COMM,ZEMPv2(I),ZEMPv2(O);"), std::string::npos) << output;
    EXPECT_NE(output.find("in monitor mode"), std::string::npos) << output;
    EXPECT_NE(output.find("\\OS_UPG_DIR\\notes.txt: 18 bytes"), std::string::npos) << output;
    EXPECT_NE(output.find("left monitor mode"), std::string::npos) << output;
    std::ifstream transferred(root.Path() / "OS_UPG_DIR" / "notes.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(transferred), {}), "hello from the PC\n");

    EXPECT_TRUE(service.WaitForLog("Port 5 entering break mode."));
    EXPECT_TRUE(service.WaitForLog("Entering MONITOR mode"));
    EXPECT_TRUE(service.WaitForLog("Break command: (monitor line)"));
    EXPECT_EQ(service.CountInLog("HOP IN KEEPER"), 0u);
    EXPECT_TRUE(service.Quit());
}

} // namespace
} // namespace e2etest
