// olix-event: sets, waits for and inspects the named events of a data root, and posts records to its
// named message queues, so that a person or a script can drive the service from outside.
#include "Platform/ProgramOptions.h"
#include "Platform/DeviceTable.h"
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/MessageQueue.h"
#include "Platform/Wait.h"

#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// These are the exit statuses of the usage text: 0 done, 1 for a time-out or a full queue, 2 for
// any other failure.
constexpr int kDone = 0;
constexpr int kNotNow = 1; // time-out, or the queue is full
constexpr int kFailed = 2;

const char kUsage[] =
    "usage: olix-event [--root DIR] COMMAND ARGUMENTS\n"
    "\n"
    "Drives the named events and message queues of a data root (--root, else OLIX_ROOT).\n"
    "\n"
    "  set NAME | reset NAME | pulse NAME\n"
    "      changes an existing named event\n"
    "  wait NAME MILLISECONDS\n"
    "      waits for the event (made auto-reset when it does not exist yet) and prints its\n"
    "      event data; exit 0 when signalled, 1 on time-out\n"
    "  data NAME [VALUE]\n"
    "      prints the event data of an existing event, or sets it to VALUE\n"
    "  break LINE\n"
    "      sends a line break on a virtual serial line: LINE is a device that devices.txt makes\n"
    "      a line (\"COM6\" or \"COM6:\" for \"COM6: line pc/COM6\"), or the path its outside end is\n"
    "      linked at\n"
    "  post QUEUE BYTE...\n"
    "      writes one record of the queue's record size (the bytes given, then zeros) to an\n"
    "      existing named queue without waiting; exit 1 when the queue is full\n"
    "\n"
    "Numbers are decimal or 0x hexadecimal. Exit 2 on any other failure.\n";

int Fail(const char* what, std::string_view name)
{
    // %.*s prints the view without needing a terminator. The error code is the platform's last
    // error, so Fail must be called directly after the call that failed.
    std::fprintf(stderr, "olix-event: %s \"%.*s\" (error %u)\n", what, static_cast<int>(name.size()), name.data(),
                 plat::GetLastError());
    return kFailed;
}

int Usage()
{
    // Usage errors share status 2 with other failures.
    std::fputs(kUsage, stderr);
    return kFailed;
}

int Modify(std::string_view name, uint32_t function)
{
    // Only an existing event is opened, so set, reset and pulse never create one.
    plat::Handle event = plat::OpenEvent(name);
    if (!event)
        return Fail("no event", name);
    return plat::EventModify(event, function) ? kDone : Fail("cannot change", name);
}

// The virtual serial line listens for this event, named after the file name of its link; a device
// that the device table makes a line is linked at the table's path.
int SendBreak(std::string_view line)
{
    std::string link(line);
    // "COM6" and "COM6:" both become "COM6:" for the device lookup, while link keeps the argument
    // as given.
    const std::string name = link.empty() || link.back() == ':' ? link : link + ":";
    // When the device table makes the name a line, link becomes the table's host path; otherwise
    // the argument itself is the path.
    if (auto canonical = plat::CanonicalDeviceName(name)) {
        if (plat::DeviceEntry entry = plat::LookupDevice(*canonical); entry.kind == plat::DeviceEntry::eLine)
            link = entry.hostPath;
    }
    // Only the file name of the link enters the event name: a link at /tmp/v/ttyV0 gives
    // "BREAK:ttyV0", and an unlisted "COM6" gives "BREAK:COM6".
    return Modify("BREAK:" + std::filesystem::path(link).filename().string(), plat::EVENT_SET);
}

int Wait(std::string_view name, std::string_view milliseconds)
{
    uint32_t ms = 0;
    // The upper limit passed to the parser is plat::INFINITE. A bad number is a usage error.
    if (!plat::ParseProgramNumber(milliseconds, plat::INFINITE, ms))
        return Usage();
    // The event is created when missing, as the usage text says, so a wait may start before anyone
    // creates the event.
    plat::Handle event = plat::CreateEvent(false, false, name);
    if (!event)
        return Fail("cannot open event", name);
    const uint32_t result = plat::WaitForSingleObject(event, ms);
    // A time-out gives status 1; any other result besides a signal gives status 2.
    if (result == plat::WAIT_TIMEOUT)
        return kNotNow;
    if (result != plat::WAIT_OBJECT_0)
        return Fail("cannot wait for", name);
    std::printf("%u\n", plat::GetEventData(event));
    return kDone;
}

int Data(std::string_view name, const char* value)
{
    uint32_t data = 0;
    // The value is parsed before the event is opened, so a bad number is a usage error even when
    // the event is missing.
    if (value && !plat::ParseProgramNumber(value, 0xFFFFFFFFu, data))
        return Usage();
    plat::Handle event = plat::OpenEvent(name);
    if (!event)
        return Fail("no event", name);
    if (value)
        return plat::SetEventData(event, data) ? kDone : Fail("cannot set data of", name);
    std::printf("%u\n", plat::GetEventData(event));
    return kDone;
}

int Post(std::string_view name, char** bytes, int count)
{
    plat::Handle queue = plat::OpenNamedMsgQueue(name, false);
    plat::MsgQueueInfo info{};
    if (!queue || !plat::GetMsgQueueInfo(queue, &info))
        return Fail("no queue", name);
    // Bytes beyond the record size are refused. For example, a queue of 8-byte records fails when
    // given 9 bytes.
    if (static_cast<uint32_t>(count) > info.maxMessageSize) {
        std::fprintf(stderr, "olix-event: the records of this queue have %u bytes\n", info.maxMessageSize);
        return kFailed;
    }
    // The record is zero-filled to the queue's full record size, so fewer bytes than that are
    // padded.
    std::vector<uint8_t> record(info.maxMessageSize, 0);
    for (int i = 0; i < count; ++i) {
        uint32_t byte = 0;
        if (!plat::ParseProgramNumber(bytes[i], 0xFF, byte))
            return Usage();
        record[i] = static_cast<uint8_t>(byte);
    }
    // With a zero time-out the write does not wait, and a full queue shows up as ERROR_TIMEOUT,
    // which gives status 1.
    if (plat::WriteMsgQueue(queue, record.data(), info.maxMessageSize, 0, 0))
        return kDone;
    return plat::GetLastError() == plat::ERROR_TIMEOUT ? kNotNow : Fail("cannot write to", name);
}

} // namespace

int main(int argc, char** argv)
{
    // Option errors also exit with kFailed.
    if (int exitCode = plat::TakeProgramOptions(argc, argv, "olix-event", kUsage, kFailed); exitCode >= 0)
        return exitCode;
    // Every command needs at least a name after it.
    if (argc < 3)
        return Usage();
    const std::string_view command = argv[1];
    const std::string_view name = argv[2];
    // Commands are matched together with their exact argument count, so a wrong count falls
    // through to the usage text.
    if (argc == 3 && command == "set")
        return Modify(name, plat::EVENT_SET);
    if (argc == 3 && command == "reset")
        return Modify(name, plat::EVENT_RESET);
    if (argc == 3 && command == "pulse")
        return Modify(name, plat::EVENT_PULSE);
    if (argc == 4 && command == "wait")
        return Wait(name, argv[3]);
    if ((argc == 3 || argc == 4) && command == "data")
        return Data(name, argc == 4 ? argv[3] : nullptr);
    if (argc == 3 && command == "break")
        return SendBreak(name);
    // All arguments after the queue name are the record's bytes, in order.
    if (argc >= 4 && command == "post")
        return Post(name, argv + 3, argc - 3);
    return Usage();
}
