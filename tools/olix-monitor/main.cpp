// olix-monitor: the PC's side of a serial client port, for break mode and monitor mode by hand. It
// opens the line (a host serial device, or the pseudo-terminal of a line that devices.txt makes) as
// a PC program would; reads the port status frame that a line break is answered with; and in
// monitor mode transfers a file and leaves monitor mode, each step checked by its acknowledgement.
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/PcMonitorPackets.h"
#include "Platform/ProgramOptions.h"
#include "Platform/SerialComm.h"
#include "Platform/SerialDevice.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

// These are the exit statuses main returns; kFailed also marks usage errors and a line that did
// not open.
constexpr int kDone = 0;
constexpr int kRefused = 1; // answered with failure, or not answered in time
constexpr int kFailed = 2;
// Each wait gets its own 20 s from its start, whether it waits for a whole status frame, for
// Await's text or for one packet's acknowledgement.
constexpr auto kAnswerTime = std::chrono::seconds(20);
// A 2500-byte file goes out as blocks of 1000, 1000 and 500 bytes.
constexpr size_t kBlock = 1000; // data bytes per packet, well below what a frame carries

const char kUsage[] =
    "usage: olix-monitor [--root DIR] COMMAND LINE ARGUMENTS\n"
    "\n"
    "Plays the PC on a serial client port. LINE is the host path of the line: a serial device, or\n"
    "the pseudo-terminal of a line that devices.txt makes (\"COM6: line pc/COM6\" is linked at\n"
    "<data root>/pc/COM6).\n"
    "\n"
    "  status LINE\n"
    "      prints the text of the next port status frame, the answer to a line break\n"
    "      (olix-event break COM6); other bytes before it are passed over\n"
    "  enter LINE TEXT\n"
    "      in break mode: sends TEXT, the monitor line (BREAK_MONITOR_LINE of Config.txt), and\n"
    "      waits until the port answers that it is in monitor mode\n"
    "  send LINE FILE NAME\n"
    "      in monitor mode: transfers FILE as NAME (\"\\OS_UPG_DIR\\notes.txt\") and prints the\n"
    "      byte count and sum that the handheld confirmed\n"
    "  leave LINE\n"
    "      in monitor mode: leaves it; the port goes back to its settings before the break\n"
    "\n"
    "Exit 0 when done, 1 when the handheld refused or did not answer within 20 s, 2 on any other\n"
    "failure.\n";

// Owns the opened serial device; every read goes through Next with a deadline.
class Line {
public:
    explicit Line(const std::string& path)
    {
        uint32_t error = 0;
        // On failure the error code is printed and the Line tests false, and main stops before any
        // other member is used.
        m_device = plat::SerialDevice::Open(path, error);
        if (!m_device)
            std::fprintf(stderr, "olix-monitor: cannot open \"%s\" (error %u)\n", path.c_str(), error);
    }
    explicit operator bool() const { return m_device != nullptr; }

    bool Write(const std::vector<uint8_t>& bytes)
    {
        // Succeeds only when every byte went out in one write.
        return m_device->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
    }
    // The next byte, waiting until `deadline`.
    std::optional<uint8_t> Next(std::chrono::steady_clock::time_point deadline)
    {
        // Each call sets the read timeout to what is left before the shared deadline, so a steady
        // trickle of bytes cannot stretch the wait past it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        plat::COMMTIMEOUTS timeouts;
        timeouts.ReadTotalTimeoutConstant = static_cast<uint32_t>(left.count());
        uint8_t byte = 0;
        // A read that returns anything but one byte, a timeout among them, yields nothing.
        if (!plat::SetCommTimeouts(m_device.get(), &timeouts) || m_device->Read(&byte, 1) != 1)
            return std::nullopt;
        return byte;
    }

private:
    std::unique_ptr<plat::SerialDevice> m_device;
};

// The port status frame: 02 00 6E, the text's length, the text, its checksum, 03.
int Status(Line& line)
{
    // One deadline covers both the search for the start and the rest of the frame.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    const std::string start("\x02\x00\x6E", 3);
    std::string seen;
    // Bytes are kept until the last three are the frame's start, so anything before it is passed
    // over.
    while (seen.size() < start.size() || seen.compare(seen.size() - start.size(), start.size(), start) != 0) {
        const auto byte = line.Next(deadline);
        if (!byte)
            return std::fputs("olix-monitor: no status frame\n", stderr), kRefused;
        seen.push_back(static_cast<char>(*byte));
    }
    const auto length = line.Next(deadline);
    std::string rest; // the text, its checksum and the end byte
    // Reads length + 2 bytes: the text, then the checksum byte and the end byte 03.
    while (length && rest.size() < *length + 2u) {
        const auto byte = line.Next(deadline);
        if (!byte)
            break;
        rest.push_back(static_cast<char>(*byte));
    }
    if (!length || rest.size() < *length + 2u)
        return std::fputs("olix-monitor: the status frame stops short\n", stderr), kRefused;
    const std::string text = rest.substr(0, *length);
    // The checksum is the low byte of 0x6E plus the length plus every text byte; the leading 02 00
    // are not summed. For "OK": 0x6E + 2 + 0x4F + 0x4B = 0x10A, so 0x0A.
    uint32_t sum = 0x6E + *length;
    for (unsigned char c : text)
        sum += c;
    // A wrong checksum or end byte is reported as kRefused, like a missing answer.
    if (static_cast<uint8_t>(rest[*length]) != (sum & 0xFF) || rest[*length + 1] != '\x03')
        return std::fputs("olix-monitor: the status frame does not check\n", stderr), kRefused;
    std::printf("%s\n", text.c_str());
    return kDone;
}

// Reads until `answer` came; false at the deadline or when `refusal` came first.
bool Await(Line& line, std::string_view answer, std::string_view refusal)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    std::string seen;
    while (const auto byte = line.Next(deadline)) {
        seen.push_back(static_cast<char>(*byte));
        // Both strings are matched against the end of everything read. answer is tested first, so
        // a byte that completes both counts as success.
        if (seen.ends_with(answer))
            return true;
        if (seen.ends_with(refusal))
            return false;
    }
    return false;
}

int Enter(Line& line, const std::string& text)
{
    // The monitor line goes out ended with CR LF.
    const std::string command = text + "\r\n";
    if (!line.Write(std::vector<uint8_t>(command.begin(), command.end())))
        return std::fputs("olix-monitor: cannot write to the line\n", stderr), kFailed;
    // "Unknown command" stops the wait at once as a refusal; any other text is read on until the
    // deadline.
    if (!Await(line, "ENTERING MONITOR MODE\r\n", "Unknown command\r\n"))
        return std::fputs("olix-monitor: the port did not enter monitor mode\n", stderr), kRefused;
    std::puts("in monitor mode");
    return kDone;
}

// Sends one packet and waits for its acknowledgement (module packet 17/0: id, sub-ID, success, and
// a detail word); -1 when none came.
int Exchange(Line& line, uint8_t id, uint8_t subId, const pcmonitor::Bytes& payload)
{
    if (!line.Write(devices::EncodeModuleFrame(id, subId, payload)))
        return -1;
    // The deadline starts after the write, so each packet gets its full 20 s.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    std::vector<uint8_t> received;
    while (const auto byte = line.Next(deadline)) {
        received.push_back(*byte);
        size_t consumed = 0;
        // Frames other than a matching acknowledgement are passed over, including acknowledgements
        // of other packets.
        for (const auto& frame : devices::SplitModuleFrames(received, &consumed)) {
            const auto ack = devices::ReadModuleFrame(frame);
            // payload[0] and [1] echo the packet answered, and payload[2] is the success byte
            // returned; the detail word is not read here.
            if (ack && ack->id == 17 && ack->subId == 0 && ack->payload.size() == 7 && ack->payload[0] == id &&
                ack->payload[1] == subId)
                return ack->payload[2];
        }
        // Dropping only the consumed bytes keeps a frame that is still arriving for the next byte.
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    return -1;
}

int Send(Line& line, const char* file, const char* name)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::fprintf(stderr, "olix-monitor: cannot read \"%s\"\n", file), kFailed;
    // The whole file is read into memory before anything is sent.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Header 250/0 must be answered with 1.
    if (Exchange(line, 250, 0, pcmonitor::Header(name)) != 1)
        return std::fputs("olix-monitor: the file was refused\n", stderr), kRefused;
    // An empty file sends no block, so the header is followed at once by the footer.
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::string block = bytes.substr(at, kBlock);
        // Each data block 250/1 must be answered with 0, unlike the header and footer.
        if (Exchange(line, 250, 1, pcmonitor::Data(pcmonitor::Bytes(block.begin(), block.end()))) != 0)
            return std::fputs("olix-monitor: a block went unanswered\n", stderr), kRefused;
    }
    // The footer carries the byte sum computed here. The printed count and sum are the ones
    // computed locally, which the footer's answer of 1 accepted.
    const uint32_t sum = pcmonitor::SumOf(bytes);
    if (Exchange(line, 250, 2, pcmonitor::Footer(sum)) != 1)
        return std::fputs("olix-monitor: the transfer did not check\n", stderr), kRefused;
    std::printf("%s: %zu bytes, sum %u\n", name, bytes.size(), sum);
    return kDone;
}

int Leave(Line& line)
{
    // Leaving is packet 251/6 carrying command 6; any answer other than 1 is taken to mean the
    // port was not in monitor mode.
    if (Exchange(line, 251, 6, pcmonitor::Command(6)) != 1)
        return std::fputs("olix-monitor: the port was not in monitor mode\n", stderr), kRefused;
    std::puts("left monitor mode");
    return kDone;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return kFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (int exitCode = plat::TakeProgramOptions(argc, argv, "olix-monitor", kUsage, kFailed); exitCode >= 0)
        return exitCode;
    if (argc < 3)
        return Usage();
    const std::string_view command = argv[1];
    // Each command has a fixed argument count: status and leave take LINE only, enter takes one
    // more and send two more.
    const bool known = (argc == 3 && (command == "status" || command == "leave")) || (argc == 4 && command == "enter") ||
                       (argc == 5 && command == "send");
    if (!known)
        return Usage();
    // The line is opened only after the command checks, so a usage error leaves the device alone.
    Line line(argv[2]);
    if (!line)
        return kFailed;
    if (command == "status")
        return Status(line);
    if (command == "enter")
        return Enter(line, argv[3]);
    if (command == "send")
        return Send(line, argv[3], argv[4]);
    // Only leave reaches this point.
    return Leave(line);
}
