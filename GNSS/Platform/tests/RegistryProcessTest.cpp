// The registry between processes: a change made by one is seen by the other, and a writer killed at
// any moment leaves a hive that parses and holds whole values.
#include "Platform/HiveStore.h"
#include "Platform/Registry.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace plat;
using Clock = std::chrono::steady_clock;

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int InChild(Body body)
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(RegistryProcesses, ChangesOfOneProcessReachTheOther)
{
    olixtest::TempDataRoot root;
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("OLIXState", 1), ERROR_SUCCESS); // cached here before the child writes

    EXPECT_EQ(InChild([] {
                  RegKey child;
                  uint32_t state = 0;
                  if (child.Open(HKEY_LOCAL_MACHINE, "system\\receiver") != ERROR_SUCCESS ||
                      child.GetDword("OLIXState", state) != ERROR_SUCCESS || state != 1)
                      return 1;
                  return child.SetDword("OLIXState", 2) == ERROR_SUCCESS && child.SetString("Svc", "x") == ERROR_SUCCESS
                             ? 0
                             : 2;
              }),
              0);
    uint32_t state = 0;
    std::string svc;
    EXPECT_EQ(key.GetDword("OLIXState", state), ERROR_SUCCESS);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(key.GetString("Svc", svc), ERROR_SUCCESS);
    EXPECT_EQ(svc, "x");
}

TEST(RegistryProcesses, ConcurrentWritersLoseNoChange)
{
    olixtest::TempDataRoot root;
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Counters"), ERROR_SUCCESS);
    constexpr int kWrites = 40;
    auto writer = [](const char* prefix) {
        return [prefix] {
            RegKey k;
            if (k.Open(HKEY_LOCAL_MACHINE, "Counters") != ERROR_SUCCESS)
                return 1;
            for (int i = 0; i < kWrites; ++i) {
                if (k.SetDword(prefix + std::to_string(i), uint32_t(i)) != ERROR_SUCCESS)
                    return 2;
            }
            return 0;
        };
    };
    pid_t a = ::fork();
    if (a == 0)
        ::_exit(writer("a")());
    int own = writer("b")();
    int status = -1;
    ::waitpid(a, &status, 0);
    EXPECT_EQ(own, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string name;
    uint32_t count = 0;
    while (key.EnumValue(count, name) == ERROR_SUCCESS)
        ++count;
    EXPECT_EQ(count, 2u * kWrites);
}

TEST(RegistryProcesses, AWriterKilledMidWriteLeavesAWholeHive)
{
    olixtest::TempDataRoot root;
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "System\\Receiver\\Cal"), ERROR_SUCCESS);
    constexpr size_t kBlob = 8000;

    for (int round = 0; round < 5; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            RegKey child;
            if (child.Open(HKEY_LOCAL_MACHINE, "System\\Receiver\\Cal") != ERROR_SUCCESS)
                ::_exit(1);
            for (uint32_t i = 1;; ++i) {
                std::vector<uint8_t> blob(kBlob, uint8_t(i));
                (void)child.SetBinary("Sns", blob.data(), uint32_t(blob.size()));
                (void)child.SetDword("Round", i);
            }
        }
        // Let the child get well into its loop, then kill it wherever it is.
        uint32_t start = 0, seen = 0;
        (void)key.GetDword("Round", start);
        ASSERT_TRUE(WaitFor([&] { return key.GetDword("Round", seen) == ERROR_SUCCESS && seen > start + 3 + round; }));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        std::ifstream in(HiveStore::HivePath());
        std::stringstream text;
        text << in.rdbuf();
        size_t bad = 1;
        RegHive hive = ParseRegistryText(text.str(), &bad);
        EXPECT_EQ(bad, 0u);
        const RegKeyEntry* cal = hive.FindKey("HKEY_LOCAL_MACHINE\\System\\Receiver\\Cal");
        ASSERT_TRUE(cal);
        const RegValue* blob = RegHive::FindValue(*cal, "Sns");
        ASSERT_TRUE(blob);
        ASSERT_EQ(blob->data.size(), kBlob);
        EXPECT_EQ(std::count(blob->data.begin(), blob->data.end(), blob->data[0]), ptrdiff_t(kBlob));

        // The registry goes on working: the lock died with the writer.
        EXPECT_EQ(key.SetDword("After", uint32_t(round)), ERROR_SUCCESS);
    }
}

} // namespace
