/*
 * Boots a target over a serial port from an AIS script, which is a stream of little-endian 32-bit
 * words that starts with a magic word and continues with opcode commands and their operands. Boot
 * checks the magic word, can first wait for the target to announce "BOOTME ", and then hands the
 * script to RunCommands. RunCommands performs the start-word and ping synchronisations once, then
 * synchronises each command's opcode before Execute sends its operands and moves Script::index to
 * the next command. All port traffic passes through WriteBytes and ReadBytes, which work in units
 * of m_wordBits / 8 bytes and give way to the stop object, while WriteWord and ReadWord share the
 * one-word buffer m_word. The boot succeeds only through a jump-and-close command; after it, the
 * target's DONE text is read and logged.
 */
#include "Host/OLIXSvc/boot/AisBootHost.h"

#include "Platform/Format.h"
#include "Platform/Intervals.h"
#include "Platform/LittleEndian.h"

#include <cstdarg>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Opcodes as they appear in the script; OpcodeSync derives the answer the target gives for each.
enum Opcode : uint32_t {
    eSectionLoad = 0x58535901,
    eRequestCrc = 0x58535902,
    eEnableCrc = 0x58535903,
    eDisableCrc = 0x58535904,
    eJump = 0x58535905,
    eJumpClose = 0x58535906,
    eBootTable = 0x58535907,
    eStartOver = 0x58535908,
    eSectionLoadSecond = 0x58535909,
    eSectionFill = 0x5853590A,
    ePing = 0x5853590B,
    eFunctionExecute = 0x5853590D,
    eReadWait = 0x58535914,
    eSequentialReadEnable = 0x58535963,
};

constexpr char kBootMe[] = "BOOTME ";
constexpr size_t kBootMeLength = 7;
// The first bytes received while waiting for BOOTME are kept and logged in hex; later bytes are
// still matched but not kept.
constexpr size_t kKeptBytes = 16;
constexpr double kBootMeTimeoutSeconds = 2.0;
constexpr double kSyncDeadlineSeconds = 2.0;
// The number of failed port exchanges a synchronisation accepts before it gives up.
constexpr uint32_t kMaxIoFailures = 11;
// A pause length meaning no pause at all.
constexpr uint32_t kNoPause = 0xFFFFFFFF;

} // namespace

// The script's bytes with the position of the next command; every read is checked against its end.
class CAisBootHost::Script {
public:
    Script(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    const uint8_t* Bytes() const { return m_bytes; }
    // Starts at 4, so the first command read is the word right after the magic word.
    int64_t index = 4;

    // True when `count` bytes from `at` lie inside the script (and after its magic word).
    bool Holds(int64_t at, uint64_t count) const { return at >= 4 && static_cast<uint64_t>(at) + count <= m_size; }
    // Performs no bounds check; each caller confirms the word with Holds first.
    uint32_t Word(int64_t at) const { return plat::LoadLe<uint32_t>(m_bytes + at); }

private:
    const uint8_t* m_bytes;
    uint32_t m_size;
};

// Both pauses come from named intervals, 5 ms and 75 ms by default, so they can be changed without
// rebuilding.
CAisBootHost::CAisBootHost(CPort& port, BootLogSink log, BootStop stop) :
    m_commandPauseMs(plat::IntervalMs("AisCommandPause", 5)), m_largeWritePauseMs(plat::IntervalMs("AisChunkPause", 75)),
    m_port(port), m_log(std::move(log)), m_stop(stop)
{
}

void CAisBootHost::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    BootLogV(m_log, format, args);
    va_end(args);
}

// The Sleep result is ignored; callers check the stop object at their next step.
void CAisBootHost::Pause(uint32_t ms)
{
    if (ms != kNoPause)
        (void)m_stop.Sleep(ms);
}

int32_t CAisBootHost::Boot(const uint8_t* script, uint32_t size)
{
    // Restarts the clock so the BOOTME timeout counts from this call.
    m_clock = CElapsedTimer();
    // A null or too-short script reads as 0 instead of being read past its end.
    const uint32_t magic = script && size >= 4 ? plat::LoadLe<uint32_t>(script) : 0;
    Log("Read magic word 0x%08X.", magic);
    int32_t status = magic == kMagic ? 0 : -1;

    // Zeroed so that when the BOOTME wait is skipped or ends early, the logged bytes are zeros.
    uint8_t kept[kKeptBytes] = {};
    if (status == 0 && m_waitForBootMe)
        status = WaitForBootMe(kept);
    std::string hex;
    for (uint8_t byte : kept) {
        char text[8];
        (void)plat::FormatText(text, sizeof text, "0x%02X ", byte);
        hex += text;
    }
    Log("Boot: %d %s", status, hex.c_str());

    if (status == 0) {
        Script commands(script, size);
        status = RunCommands(commands);
    }
    // RunCommands loops while its status is 0, so it returns only 1 after jump-and-close or -1;
    // every -1 aborts here.
    if (status != 1) {
        Log("Boot aborted.");
        return -1;
    }
    Log("Waiting for DONE...");
    uint8_t done[8] = {};
    // The DONE text only decides what is logged; the boot reports success either way.
    if (ReadBytes(done, 0, sizeof done, m_readTimeoutMs) < 0 || std::memcmp(done, "   DONE", 7) != 0)
        Log("Read invalid DONE string.");
    Log("Boot completed successfully.");
    return 1;
}

int32_t CAisBootHost::WaitForBootMe(uint8_t* kept)
{
    Log("Waiting for BOOTME...");
    size_t received = 0;
    size_t matched = 0;
    while (!m_stop.Requested()) {
        if (m_port.WaitForData(10) > 0) {
            uint8_t byte = 0;
            while (m_port.GetRxCount() > 0 && m_port.Read(&byte, 1)) {
                if (received < kKeptBytes)
                    kept[received] = byte;
                ++received;
                // matched counts how many leading characters of "BOOTME " the latest bytes form,
                // and any mismatch resets it to 0.
                matched = byte == static_cast<uint8_t>(kBootMe[matched]) ? matched + 1 : 0;
                if (matched == kBootMeLength)
                    return 0;
            }
        }
        // The 2 s limit runs from the start of Boot, not from the start of this wait.
        if (m_clock.GetElapsedSeconds() > kBootMeTimeoutSeconds)
            break;
    }
    Log("Timeout waiting for valid BOOTME string.");
    return -1;
}

int32_t CAisBootHost::RunCommands(Script& script)
{
    uint32_t processed = 0;
    uint32_t startOvers = 0;
    int32_t status = 0;
    while (status == 0) {
        uint8_t discard[256];
        // Drops any bytes already waiting, so the synchronisation reads see only answers to what
        // is about to be sent.
        for (int32_t waiting = m_port.GetRxCount(); waiting > 0; waiting = m_port.GetRxCount())
            (void)m_port.Read(discard, static_cast<uint32_t>(std::min<int32_t>(waiting, sizeof discard)));
        if (m_stop.Requested())
            return -1;
        // Every command needs its opcode word inside the script; reaching the end without
        // jump-and-close fails the boot.
        if (!script.Holds(script.index, 4)) {
            Log("Read pass end of AIS file without jump.");
            return -1;
        }
        // The start-word and ping synchronisations run once, before the first command only.
        if (processed == 0) {
            Log("Performing Start-Word Sync...");
            if (StartWordSync() != 0)
                return -1;
            Log("Performing Ping Opcode Sync...");
            if (PingOpcodeSync() != 0)
                return -1;
        }
        Pause(m_commandPauseMs);
        const uint32_t opcode = script.Word(script.index);
        Log("Processing command %d: 0x%08X.", processed, opcode);
        Log("Performing Opcode Sync...");
        if (OpcodeSync(opcode) != 0)
            return -1;
        ++processed;
        status = Execute(script, opcode, startOvers);
    }
    return status;
}

// Runs one command whose opcode has been synchronised; 0 to go on, 1 after jump-and-close, -1 on failure.
int32_t CAisBootHost::Execute(Script& script, uint32_t opcode, uint32_t& startOvers)
{
    const int64_t at = script.index;
    // Checks that `words` operand words follow the opcode at at + 4.
    const auto needs = [&](uint64_t words) {
        if (script.Holds(at + 4, 4 * words))
            return true;
        Log("Read pass end of AIS file without jump.");
        return false;
    };
    switch (opcode) {
    case eSectionLoad:
    case eSectionLoadSecond: {
        Log("Loading section...");
        if (!needs(2))
            return -1;
        const uint32_t address = script.Word(at + 4);
        const uint32_t size = script.Word(at + 8);
        // Section data is padded up to a whole word: a size of 5 becomes 8, while 8 stays 8, and
        // the index skips the padding too.
        const uint64_t padded = (static_cast<uint64_t>(size) + 3) & ~uint64_t{3};
        if (!script.Holds(at + 12, padded)) {
            Log("Read pass end of AIS file without jump.");
            return -1;
        }
        // Sends address and size, then the padded data from at + 12. Holds has already confirmed
        // the data lies inside a 32-bit-sized script, so the casts do not truncate.
        if (WriteWords(script, 2) < 0 ||
            WriteBytes(script.Bytes(), static_cast<uint32_t>(at + 12), static_cast<uint32_t>(padded)) < 0)
            return -1;
        Log("Loaded %d-byte section to address 0x%08X.", static_cast<int>(size), address);
        script.index = at + 12 + static_cast<int64_t>(padded);
        return 0;
    }
    case eRequestCrc: {
        Log("Requesting CRC...");
        if (!needs(2))
            return -1;
        uint32_t crc = 0;
        // The target answers with its CRC, which is compared with the script's word at at + 4; the
        // word at at + 8 is a seek used only on mismatch.
        if (ReadWord(crc) < 0)
            return -1;
        if (crc == script.Word(at + 4)) {
            Log("CRC passed!");
            script.index = at + 12;
            return 0;
        }
        Log("CRC failed!  Sending STARTOVER...");
        // kMaxStartOvers bounds how many CRC mismatches a single boot may recover from.
        if (++startOvers > kMaxStartOvers) {
            Log("CRC failed %d times; giving up.", static_cast<int>(startOvers));
            return -1;
        }
        if (OpcodeSync(eStartOver) != 0)
            return -1;
        // The seek is signed and counted from the end of this command: at index 100, a seek of -40
        // resumes at 72. The next loop's Holds check rejects any result below 4 or past the end.
        const auto seek = static_cast<int32_t>(script.Word(at + 8));
        Log("%d-byte seek applied.", seek);
        script.index = at + 12 + seek;
        return 0;
    }
    case eEnableCrc:
    case eDisableCrc:
        Log(opcode == eEnableCrc ? "CRC enabled." : "CRC disabled.");
        script.index = at + 4;
        return 0;
    case eJump:
    case eJumpClose: {
        Log(opcode == eJump ? "Performing jump..." : "Performing jump and close...");
        // For both jumps the address word is sent to the target; only a plain jump goes on with
        // the script.
        if (!needs(1) || WriteWords(script, 1) < 0)
            return -1;
        const uint32_t address = script.Word(at + 4);
        if (opcode == eJump) {
            Log("Jump to address 0x%08X.", address);
            script.index = at + 8;
            return 0;
        }
        Log("AIS complete. Jump to address 0x%08X.", address);
        return 1;
    }
    case eBootTable:
    case eSectionFill:
    case eReadWait: {
        // Read-wait has three operand words, while boot table and section fill have four; all are
        // sent unchanged.
        const uint32_t words = opcode == eReadWait ? 3 : 4;
        Log(opcode == eBootTable ? "Loading boot table..." : opcode == eSectionFill ? "Filling section..." : "Performing read-wait...");
        if (!needs(words) || WriteWords(script, words) < 0)
            return -1;
        if (opcode == eSectionFill)
            Log("Filled %d-byte section with pattern 0x%08X.", static_cast<int>(script.Word(at + 8)), script.Word(at + 16));
        script.index = at + 4 + 4 * words;
        return 0;
    }
    // A STARTOVER written in the script is only synchronised, and nothing else is sent.
    case eStartOver:
        script.index = at + 4;
        return 0;
    case eFunctionExecute: {
        if (!needs(1))
            return -1;
        const uint32_t word = script.Word(at + 4);
        // The top 16 bits give the argument count: a word of 0x00030002 means 3 arguments.
        const uint32_t arguments = word >> 16;
        if (WriteWord(word) < 0)
            return -1;
        Log("Executing function... %d/%d", static_cast<int>(word & 0xFFFF), static_cast<int>(arguments));
        if (!needs(1 + arguments))
            return -1;
        // WriteWords starts at index + 4, so setting the index to at + 4 makes it begin at at + 8,
        // the first argument after the function word.
        script.index = at + 4;
        if (WriteWords(script, arguments) < 0)
            return -1;
        script.index = at + 8 + 4 * static_cast<int64_t>(arguments);
        return 0;
    }
    case eSequentialReadEnable:
        Log("No slave memory present; Sequential Read Enable has no effect.");
        script.index = at + 4;
        return 0;
    default:
        Log("Unhandled opcode (0x%08X).", opcode);
        return -1;
    }
}

// Sends the `count` words that follow the word at the command index.
int32_t CAisBootHost::WriteWords(Script& script, uint32_t count)
{
    // Reads operands from the words right after the opcode at the command index.
    for (uint32_t i = 0; i < count; ++i)
        if (WriteWord(script.Word(script.index + 4 + 4 * i)) < 0)
            return -1;
    return 0;
}

int32_t CAisBootHost::WriteWord(uint32_t value)
{
    // m_word is shared with ReadWord, so the encoded word stays valid only until the next word
    // operation.
    plat::StoreLe<uint32_t>(m_word, value);
    return WriteBytes(m_word, 0, sizeof m_word);
}

int32_t CAisBootHost::ReadWord(uint32_t& value)
{
    if (ReadBytes(m_word, 0, sizeof m_word, m_readTimeoutMs) < 0)
        return -1;
    value = plat::LoadLe<uint32_t>(m_word);
    return 0;
}

int32_t CAisBootHost::WriteBytes(const uint8_t* buffer, uint32_t offset, uint32_t length)
{
    // Lengths must be whole port words: with 8-bit words any length passes, while with 32-bit
    // words 6 bytes are refused.
    const uint32_t wordBytes = m_wordBits / 8;
    if (length % wordBytes != 0) {
        Log("Cannot write %d bytes in chunks of %d!", static_cast<int>(length), static_cast<int>(wordBytes));
        return -1;
    }
    // Short writes go one word at a time. From m_largeWriteThreshold upwards, data goes in
    // m_largeWriteChunk pieces with a pause after each, and the logged i then counts bytes rather
    // than words.
    if (length < m_largeWriteThreshold) {
        for (uint32_t i = 0; i < length; i += wordBytes)
            if (!m_port.Write(buffer + offset + i, wordBytes)) {
                Log("I/O Error in write! i=%d", static_cast<int>(i / wordBytes));
                return -1;
            }
        return 0;
    }
    for (uint32_t i = 0; i < length; i += m_largeWriteChunk) {
        if (!m_port.Write(buffer + offset + i, std::min(m_largeWriteChunk, length - i))) {
            Log("I/O Error in write! i=%d", static_cast<int>(i));
            return -1;
        }
        Pause(m_largeWritePauseMs);
    }
    return 0;
}

int32_t CAisBootHost::ReadBytes(uint8_t* buffer, uint32_t offset, uint32_t length, uint32_t timeoutMs)
{
    const uint32_t wordBytes = m_wordBits / 8;
    if (length % wordBytes != 0) {
        Log("Cannot read %d bytes in chunks of %d!", static_cast<int>(length), static_cast<int>(wordBytes));
        return -1;
    }
    for (uint32_t i = 0; i < length; i += wordBytes) {
        const CElapsedTimer word;
        bool got = false;
        // Each word has its own timeout and is read only once a whole word is waiting, so a
        // partial word is never consumed.
        while (!got && !m_stop.Requested() && word.GetElapsedSeconds() * 1000.0 < timeoutMs) {
            // A negative result from WaitForData is a port error and ends the wait for this word
            // at once.
            if (m_port.WaitForData(5) < 0)
                break;
            if (m_port.GetRxCount() >= static_cast<int32_t>(wordBytes))
                got = m_port.Read(buffer + offset + i, wordBytes);
        }
        if (!got) {
            Log("I/O Error in read!");
            return -1;
        }
    }
    return static_cast<int32_t>(length);
}

int32_t CAisBootHost::StartWordSync()
{
    // With 8-bit words the start word and its answer are the top bytes of their 32-bit forms.
    const uint8_t start = static_cast<uint8_t>(0x58535441u >> (32 - m_wordBits));
    const uint8_t expected = static_cast<uint8_t>(0x52535454u >> (32 - m_wordBits));
    // Bounded like the opcode synchronisation, so that a dead line cannot hold the caller.
    const CElapsedTimer deadline;
    uint32_t failures = 0;
    // Sends the start byte again until the expected answer arrives or 2 s pass. A wrong answer
    // retries at once, but a read that times out fails the whole sync.
    while (deadline.GetElapsedSeconds() <= kSyncDeadlineSeconds) {
        if (!m_port.Write(&start, 1)) {
            // Failures never reset, so 11 failed writes end the sync even when they are not
            // consecutive.
            if (++failures == kMaxIoFailures)
                return -1;
            Pause(m_commandPauseMs);
            continue;
        }
        uint8_t answer = 0;
        if (ReadBytes(&answer, 0, 1, m_readTimeoutMs) < 0)
            return -1;
        if (answer == expected)
            return 0;
    }
    return -1;
}

int32_t CAisBootHost::PingOpcodeSync()
{
    // Writes one word and expects one word back; the step number in the log tells which stage
    // failed.
    const auto exchange = [&](uint32_t sent, uint32_t expected, int step) {
        uint32_t answer = 0;
        int32_t io = WriteWord(sent);
        if (io >= 0)
            io = ReadWord(answer);
        if (io >= 0 && answer == expected)
            return true;
        Log("Ping Opcode Sync failed %d 0x%08X != 0x%08X or %d", step, answer, expected, io);
        return false;
    };
    if (!exchange(ePing, 0x5253590B, 1))
        return -1;
    Pause(m_commandPauseMs);
    // The ping count is sent and must be echoed, then each number from 1 to the count is sent and
    // echoed in turn.
    if (!exchange(m_pingCount, m_pingCount, 2))
        return -1;
    for (uint32_t i = 1; i <= m_pingCount; ++i) {
        Pause(m_commandPauseMs);
        if (!exchange(i, i, 3))
            return -1;
    }
    return 0;
}

int32_t CAisBootHost::OpcodeSync(uint32_t opcode)
{
    // Forces the second-highest nibble to 2: 0x58535901 gives (0x50535901 | 0x02000000) =
    // 0x52535901.
    const uint32_t expected = (opcode & 0xF0FFFFFF) | 0x02000000;
    const CElapsedTimer deadline;
    uint32_t failures = 0;
    while (deadline.GetElapsedSeconds() <= kSyncDeadlineSeconds && !m_stop.Requested()) {
        uint32_t answer = 0;
        // An I/O failure pauses before retrying and is counted; a wrong answer retries at once
        // without counting.
        if (WriteWord(opcode) < 0 || ReadWord(answer) < 0) {
            Pause(m_commandPauseMs);
            if (++failures == kMaxIoFailures) {
                Log("Opcode Sync failed after %d consecutive I/O failures.", static_cast<int>(failures));
                return -1;
            }
            continue;
        }
        if (answer == expected) {
            if (failures > 0)
                Log("Opcode Sync passed after %d consecutive I/O failures.", static_cast<int>(failures));
            return 0;
        }
    }
    // Reached when 2 s pass without the expected answer or when a stop is requested.
    return -1;
}
