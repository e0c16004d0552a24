/*
 * Tests objects shared by name between processes. Each object is backed by a shared-memory block
 * under /dev/shm, whose name PosixObjectName derives from the object name and the current data
 * root. The other processes come from two helper programs: the tool at OLIX_EVENT_TOOL sets,
 * pulses, waits for, reads the data of and posts to named objects, and the peer at KERNEL_PEER
 * holds an object until killed, releases a semaphore or races two first calls. ChildProcess runs a
 * helper alongside the test, while RunChild runs one to its end and returns its exit status.
 */
#include "ChildProcess.h"
#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/MessageQueue.h"
#include "Platform/Mutex.h"
#include "Platform/NamedObject.h"
#include "Platform/Semaphore.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace plat;
using olixtest::ChildProcess;
using olixtest::RunChild;

const std::string kTool = OLIX_EVENT_TOOL;
const std::string kPeer = KERNEL_PEER;

TEST(NamedObject, PosixNamesAreLegalAndBelongToTheRoot)
{
    olixtest::TempDataRoot first;
    const std::string name = PosixObjectName("GNSS/TransitionSynchronizationVariable/mut");
    // rfind from position 0 tests for the prefix. Finding no slash after the first character means
    // the name is a single path component, as shm_open names are.
    EXPECT_EQ(name.rfind("/olix.", 0), 0u);
    EXPECT_EQ(name.find('/', 1), std::string::npos);
    EXPECT_NE(PosixObjectName("VQM:MSGQUEUE"), PosixObjectName("VQM_MSGQUEUE"));
    const std::string longA(1000, 'a');
    const std::string longB = longA + "b";
    // A 1000-character name comes out no longer than 255 characters, yet adding one more character
    // still gives a different name.
    EXPECT_LE(PosixObjectName(longA).size(), 255u);
    EXPECT_NE(PosixObjectName(longA), PosixObjectName(longB));
    olixtest::TempDataRoot second;
    // The second root is now current, so the same object name maps to a different block.
    EXPECT_NE(PosixObjectName("GNSS/TransitionSynchronizationVariable/mut"), name);
}

TEST(NamedObject, AlreadyExistsUntilTheLastHandleCloses)
{
    olixtest::TempDataRoot root;
    Handle first = CreateEvent(true, false, "GNSS:InitialOffState");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Handle second = CreateEvent(false, false, "GNSS:InitialOffState");
    // The second create opens the object the first one made, so its automatic-reset flag is
    // ignored.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(SetEvent(second));
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0); // the creator's manual reset holds
    CloseHandle(first);
    CloseHandle(second);
    // With both handles closed the object is gone, and this create makes a new one.
    Handle again = CreateEvent(false, false, "GNSS:InitialOffState");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT); // a fresh event
    EXPECT_FALSE(OpenEvent("GNSS:Missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(NamedObject, NameOfAnotherKindIsRefused)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false, "Rxlaunch:AppMutexName");
    // A mutex cannot be created under a name that an event holds; the failure is
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CreateMutex(true, "Rxlaunch:AppMutexName"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(NamedObject, OnlyTheOwnerMayOpenIt)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false, "Owner/Only");
    struct stat status {};
    // Both the object's block and the root's lock file must carry permission bits 0600.
    ASSERT_EQ(::stat(("/dev/shm" + PosixObjectName("Owner/Only")).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root.Path() / ".olix-objects.lock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(NamedObject, EventSetInAnotherProcessWakesThisOneWithItsData)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false, "GNSS/Receiver_Running");
    // The && sets the event only after its data is written, so when the wait below ends, 4711 is
    // already in place.
    ChildProcess setter({"/bin/sh", "-c", kTool + " data GNSS/Receiver_Running 4711 && " + kTool +
                                              " set GNSS/Receiver_Running"});
    EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(GetEventData(event), 4711u);
    EXPECT_EQ(setter.Wait(), 0);
}

TEST(NamedObject, EventSetHereWakesAWaiterInAnotherProcess)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false, "Rxlaunch:QuitEvent");
    // The tool prints the event's data once its wait succeeds, so the line read here is the 99 set
    // below.
    ChildProcess waiter({kTool, "wait", "Rxlaunch:QuitEvent", "60000"});
    ASSERT_TRUE(SetEventData(event, 99));
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(waiter.ReadLine(), "99");
    EXPECT_EQ(waiter.Wait(), 0);
    // The event is automatic, so the child's wait took the signal, and a new 100 ms wait fails
    // with exit status 1.
    EXPECT_EQ(RunChild({kTool, "wait", "Rxlaunch:QuitEvent", "100"}), 1); // the signal was taken
}

TEST(NamedObject, PulseReachesAWaiterInAnotherProcess)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(true, false, "GNSS/Receiver_Resumed");
    ChildProcess waiter({kTool, "wait", "GNSS/Receiver_Resumed", "60000"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A pulse reaches only a waiter that is already waiting, and the child may not be waiting yet.
    // So the test pulses repeatedly until the child ends or 60 seconds pass.
    while (!waiter.Ended() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(RunChild({kTool, "pulse", "GNSS/Receiver_Resumed"}), 0);
    }
    EXPECT_EQ(waiter.Wait(), 0);
    // The pulses also leave the manual event unsignalled in this process.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(NamedObject, QueueOfTwentyRefusesTheTwentyFirstWithoutBlocking)
{
    olixtest::TempDataRoot root;
    Handle reader = CreateMsgQueue("VQM:MSGQUEUE", MsgQueueOptions{MSGQUEUE_ALLOW_BROKEN, 20, 2, true});
    ASSERT_TRUE(reader);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(RunChild({kTool, "post", "VQM:MSGQUEUE", std::to_string(i), "7"}), 0) << i;
    // The 21st post finds the queue full, and the tool exits 1 instead of blocking.
    EXPECT_EQ(RunChild({kTool, "post", "VQM:MSGQUEUE", "20", "7"}), 1);
    EXPECT_EQ(RunChild({kTool, "post", "VQM:MSGQUEUE", "1", "2", "3"}), 2); // longer than a record
    for (uint8_t i = 0; i < 20; ++i) {
        uint8_t record[2] = {};
        uint32_t got = 0;
        ASSERT_TRUE(ReadMsgQueue(reader, record, 2, &got, 0, nullptr));
        EXPECT_EQ(got, 2u);
        EXPECT_EQ(record[0], i);
        EXPECT_EQ(record[1], 7);
    }
}

TEST(NamedObject, WaitForAnyMixesLocalAndNamedObjects)
{
    olixtest::TempDataRoot root;
    Handle stop = CreateEvent(false, false);
    Handle reader = CreateMsgQueue("VQM:MSGQUEUE", MsgQueueOptions{MSGQUEUE_ALLOW_BROKEN, 20, 2, true});
    Handle objects[] = {stop, reader};
    ChildProcess poster({kTool, "post", "VQM:MSGQUEUE", "2", "3"});
    // The queue at index 1 becomes signalled when the posted record arrives; stop was never set.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, 60000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(poster.Wait(), 0);
    uint8_t record[2] = {};
    uint32_t got = 0;
    ASSERT_TRUE(ReadMsgQueue(reader, record, 2, &got, 0, nullptr));
    // The record has been read, so the queue is no longer signalled and only stop can end this
    // wait.
    std::thread setter([&] { SetEvent(stop); });
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, 60000), WAIT_OBJECT_0);
    setter.join();
}

TEST(NamedObject, TwoDataRootsNeverShareAnObject)
{
    olixtest::TempDataRoot other;
    // Made second, this root is current. The event exists only in its namespace, so the tool finds
    // the data through this root and exits 2 under the other one.
    olixtest::TempDataRoot root; // the current one
    Handle event = CreateEvent(true, false, "Shared:Name");
    ASSERT_TRUE(SetEventData(event, 5));
    std::string output;
    EXPECT_EQ(RunChild({kTool, "--root", root.Path().string(), "data", "Shared:Name"}, &output), 0);
    EXPECT_EQ(output, "5\n");
    EXPECT_EQ(RunChild({kTool, "--root", other.Path().string(), "data", "Shared:Name"}), 2);
}

TEST(NamedObject, CrashedHolderLeavesNoAlreadyExists)
{
    olixtest::TempDataRoot root;
    {
        ChildProcess holder({kPeer, "hold-event", "Crash:Event"});
        ASSERT_EQ(holder.ReadLine(), "ready");
        Handle shared = CreateEvent(false, false, "Crash:Event");
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        CloseHandle(shared);
        holder.Kill();
        // The killed child's exit is reported as -1.
        EXPECT_EQ(holder.Wait(), -1);
    }
    // Only the dead holder still referenced the name, and that reference no longer keeps the
    // object alive.
    Handle event = CreateEvent(false, false, "Crash:Event");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

bool BlockExists(const std::string& posixName)
{
    struct stat status {};
    return ::stat(("/dev/shm" + posixName).c_str(), &status) == 0;
}

// Blocks that only a killed process held are swept when the namespace is next opened; a block that a
// live process holds stays.
TEST(NamedObject, BlocksOfKilledHoldersAreSweptWhenTheNamespaceOpens)
{
    olixtest::TempDataRoot root;
    ChildProcess live({kPeer, "hold-event", "Sweep:Live"});
    ASSERT_EQ(live.ReadLine(), "ready");
    {
        ChildProcess crashed({kPeer, "hold-mutex", "Sweep:Crashed"});
        ASSERT_EQ(crashed.ReadLine(), "ready");
        crashed.Kill();
        EXPECT_EQ(crashed.Wait(), -1);
    }
    // Killing the holder leaves its block in place until the sweep.
    ASSERT_TRUE(BlockExists(PosixObjectName("Sweep:Crashed")));
    Handle opener = CreateEvent(false, false, "Sweep:Opener"); // this process's first named object
    ASSERT_TRUE(opener);
    EXPECT_FALSE(BlockExists(PosixObjectName("Sweep:Crashed")));
    EXPECT_TRUE(BlockExists(PosixObjectName("Sweep:Live")));
    // The live holder's object still exists, and this create opens it.
    Handle shared = CreateEvent(false, false, "Sweep:Live");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

// A block whose size does not fit its object's state is refused, not mapped short.
TEST(NamedObject, BlockTooShortForItsStateIsRefused)
{
    olixtest::TempDataRoot root;
    struct Case {
        const char* hold;
        const char* name;
        std::function<Handle()> open;
    };
    const Case cases[] = {
        {"hold-event", "Short:Event", [] { return CreateEvent(false, false, "Short:Event"); }},
        {"hold-queue", "Short:Queue", [] { return OpenNamedMsgQueue("Short:Queue", false); }},
    };
    for (const Case& c : cases) {
        ChildProcess holder({kPeer, c.hold, c.name});
        ASSERT_EQ(holder.ReadLine(), "ready") << c.name;
        // O_RDWR is needed to shrink the block with ftruncate.
        const int fd = ::shm_open(PosixObjectName(c.name).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0) << c.name;
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        ASSERT_EQ(::ftruncate(fd, status.st_size - 8), 0); // the state's last word is gone
        ::close(fd);
        // Opening the shortened block must fail with ERROR_INVALID_HANDLE for both kinds.
        EXPECT_FALSE(c.open()) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << c.name;
    }
}

// Two threads whose first platform calls meet both start from the one data root (ThreadSanitizer
// sees a race otherwise).
TEST(NamedObject, FirstCallsOfTwoThreadsStartTheDataRootOnce)
{
    olixtest::TempDataRoot root; // exported to the child as OLIX_ROOT
    // The peer exits 0 only when both threads created their event.
    EXPECT_EQ(RunChild({kPeer, "first-calls", "Race:Event"}), 0);
}

// The owner is killed and left unreaped: a zombie must count as dead.
TEST(NamedObject, MutexOfADeadOwnerIsAbandonedToTheNextWaiter)
{
    olixtest::TempDataRoot root;
    ChildProcess holder({kPeer, "hold-mutex", "Senslink:Slot0"});
    ASSERT_EQ(holder.ReadLine(), "ready");
    Handle mutex = CreateMutex(true, "Senslink:Slot0");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); // initial ownership ignored
    holder.Kill();
    // After the kill, the wait returns WAIT_ABANDONED_0 and leaves this thread as the owner, which
    // is why ReleaseMutex succeeds. Wait reaps the child only afterwards.
    EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(holder.Wait(), -1);
}

// The child of a fork is another owner, even though the parent used the mutex before it forked.
TEST(NamedObject, MutexTakenByAForkedChildIsAbandonedWhenItDies)
{
    olixtest::TempDataRoot root;
    Handle mutex = CreateMutex(true, "Fork:Mutex");
    ASSERT_TRUE(ReleaseMutex(mutex));
    int taken[2];
    // The child reports through the pipe whether its zero-timeout wait took the mutex.
    ASSERT_EQ(::pipe(taken), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const char outcome = WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0 ? 'y' : 'n';
        // _exit skips destructors and exit handlers, so nothing releases the mutex before the
        // child dies.
        _exit(::write(taken[1], &outcome, 1) == 1 ? 0 : 1); // dies holding it
    }
    ::close(taken[1]);
    char outcome = 0;
    ASSERT_EQ(::read(taken[0], &outcome, 1), 1);
    ::close(taken[0]);
    ASSERT_EQ(outcome, 'y');
    EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_ABANDONED_0); // the child is not reaped yet
    EXPECT_TRUE(ReleaseMutex(mutex));
    int status = -1;
    // Reaps the child and checks that it exited 0, which means its report was written.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedObject, SemaphoreCountIsSharedAndKeepsItsMaximum)
{
    olixtest::TempDataRoot root;
    // Initial count 0, maximum 1. The first peer release reaches 1 and exits 0, the second would
    // pass 1 and fails, and the count of 1 lets exactly one wait here succeed.
    Handle semaphore = CreateSemaphore(0, 1, "Shared:Semaphore");
    EXPECT_EQ(RunChild({kPeer, "release-semaphore", "Shared:Semaphore"}), 0);
    EXPECT_EQ(RunChild({kPeer, "release-semaphore", "Shared:Semaphore"}), 1); // past the maximum
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
}

} // namespace
