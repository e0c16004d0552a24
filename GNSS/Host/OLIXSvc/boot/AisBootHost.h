#pragma once
// The host side of the boot ROM's script download (AIS, UART boot mode, 8-bit words): plays a script
// of little-endian words into the ROM command by command until its jump-and-close starts the
// downloaded program. One object per download, on the caller's stack.
#include "Host/OLIXSvc/boot/BootSinks.h"
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/core/ElapsedTimer.h"

#include <cstdint>

class CAisBootHost {
public:
    static constexpr uint32_t kMagic = 0x41504954;
    // Start-overs after failed CRC checks before the download gives up: a script whose CRC can never
    // match would otherwise replay its sections for ever.
    static constexpr uint32_t kMaxStartOvers = 3;

    CAisBootHost(CPort& port, BootLogSink log, BootStop stop = {});

    // 1 when the script reached jump-and-close, -1 on any failure.
    int32_t Boot(const uint8_t* script, uint32_t size);

    int32_t WriteBytes(const uint8_t* buffer, uint32_t offset, uint32_t length);
    int32_t ReadBytes(uint8_t* buffer, uint32_t offset, uint32_t length, uint32_t timeoutMs);
    int32_t StartWordSync();
    int32_t PingOpcodeSync();
    int32_t OpcodeSync(uint32_t opcode);

private:
    class Script;
    // Keeps the first 16 bytes received in `kept` for the log.
    int32_t WaitForBootMe(uint8_t* kept);
    int32_t RunCommands(Script& script);
    int32_t Execute(Script& script, uint32_t opcode, uint32_t& startOvers);
    void Pause(uint32_t ms);
    // Sends one 32-bit value through the staging word.
    int32_t WriteWord(uint32_t value);
    int32_t ReadWord(uint32_t& value);
    int32_t WriteWords(Script& script, uint32_t count);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t m_pingCount = 2;
    uint32_t m_wordBits = 8;
    uint32_t m_commandPauseMs; // 5 ms; the pauses can be shortened by name (tests)
    uint32_t m_readTimeoutMs = 5000;
    uint32_t m_largeWriteThreshold = 64;
    uint32_t m_largeWriteChunk = 1024;
    uint32_t m_largeWritePauseMs; // 75 ms
    uint8_t m_waitForBootMe = 1;
    CPort& m_port;
    uint8_t m_word[4] = {};
    BootLogSink m_log;
    CElapsedTimer m_clock; // restarted by Boot
    BootStop m_stop;
};
