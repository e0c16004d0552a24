// Every program takes --help and --root DIR: its usage names --root and ends with 0, and with --root
// (OLIX_ROOT unset) it runs on that data root instead of refusing the arguments or asking for a root.
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct ProgramRun {
    int exitCode;
    std::string output; // standard output and standard error
};

// Runs `command` through the shell without OLIX_ROOT.
ProgramRun RunProgram(const std::string& command)
{
    ProgramRun run{-1, {}};
    std::FILE* pipe = ::popen(("env -u OLIX_ROOT " + command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

struct Program {
    const char* path;
    const char* withRoot;  // the arguments after --root DIR
    int exitCode;          // with those arguments
    const char* says;      // a part of what it prints with them; {root} is the data root
};

const Program kPrograms[] = {
    {OLIX_CALIB, "accel " SAMPLES_CSV, 0, "result 0"},
    {OLIX_DAT, "{root}/empty.dat", 0, ""},
    {OLIX_EVENT, "data NoSuchEvent", 2, "no event \"NoSuchEvent\""},
    {OLIX_FIXES, "1", 1, "no NMEA port under {root}/vqm"},
    {OLIX_FRAMES, FRAMES_OLX, 0, "frames"},
    {OLIX_PORT, "99", 2, "olix-port: "},
    {OLIX_PROGRESS, "0", 1, "no installation notice within 0 s"},
    {OLIX_REG, "set 'HKLM\\SOFTWARE\\Tools' Probe dword 7", 0, ""},
    {RXLAUNCH, "", 2, ""},
};

TEST(ToolOptions, EveryProgramPrintsItsUsageWithHelp)
{
    for (const Program& p : kPrograms) {
        const ProgramRun run = RunProgram(Quoted(p.path) + " --help");
        EXPECT_EQ(run.exitCode, 0) << p.path;
        EXPECT_NE(run.output.find("sage: "), std::string::npos) << p.path << "\n" << run.output;
        EXPECT_NE(run.output.find("--root DIR"), std::string::npos) << p.path << "\n" << run.output;
    }
}

TEST(ToolOptions, EveryProgramRunsOnTheDataRootGivenByRoot)
{
    olixtest::TempDataRoot root;
    const std::string folder = root.Path().string();
    std::ofstream(root.Path() / "empty.dat").flush();
    auto expand = [&](std::string text) {
        for (size_t at; (at = text.find("{root}")) != std::string::npos;)
            text.replace(at, 6, folder);
        return text;
    };
    for (const Program& p : kPrograms) {
        const ProgramRun run = RunProgram(Quoted(p.path) + " --root " + Quoted(folder) + " " + expand(p.withRoot));
        EXPECT_EQ(run.exitCode, p.exitCode) << p.path << "\n" << run.output;
        EXPECT_NE(run.output.find(expand(p.says)), std::string::npos) << p.path << "\n" << run.output;
        EXPECT_EQ(run.output.find("no data root"), std::string::npos) << p.path << "\n" << run.output;
    }
    // The registry value went to that root.
    const ProgramRun read = RunProgram(Quoted(OLIX_REG) + " --root=" + Quoted(folder) + " get 'HKLM\\SOFTWARE\\Tools' Probe");
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "0x00000007\n");
}

} // namespace
