#pragma once
// The communication calls of serial stream drivers ("IUA2:", "COM1:", "$device\COM10"). Each call is
// one device I/O control, so a host serial line and a virtual line answer the same requests.
#include "Platform/Device.h"

#include <cstdint>

namespace plat {

// Line settings. Parity: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop bits: 0 one, 1 one and a half,
// 2 two. The flag bits keep their platform positions, so that a caller can clear a group of them.
struct DCB {
    uint32_t BaudRate = 0;
    uint32_t fBinary : 1;
    uint32_t fParity : 1;
    uint32_t fOutxCtsFlow : 1;
    uint32_t fOutxDsrFlow : 1;
    uint32_t fDtrControl : 2;
    uint32_t fDsrSensitivity : 1;
    uint32_t fTXContinueOnXoff : 1;
    uint32_t fOutX : 1;
    uint32_t fInX : 1;
    uint32_t fErrorChar : 1;
    uint32_t fNull : 1;
    uint32_t fRtsControl : 2;
    uint32_t fAbortOnError : 1;
    uint32_t fDummy2 : 17;
    uint8_t ByteSize = 8;
    uint8_t Parity = 0;
    uint8_t StopBits = 0;

    DCB()
        : fBinary(1), fParity(0), fOutxCtsFlow(0), fOutxDsrFlow(0), fDtrControl(0), fDsrSensitivity(0),
          fTXContinueOnXoff(0), fOutX(0), fInX(0), fErrorChar(0), fNull(0), fRtsControl(0), fAbortOnError(0),
          fDummy2(0)
    {
    }
};

constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

// Read interval MAXDWORD with both read totals 0: a read returns at once with what is queued. A
// write may take the write totals (multiplier per byte + constant) before it ends short.
struct COMMTIMEOUTS {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};
constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

struct COMSTAT {
    uint32_t cbInQue = 0;
    uint32_t cbOutQue = 0;
};

// The reply of IOCTL_SERIAL_GET_COMMSTATUS.
struct SERIAL_STATUS {
    uint32_t Errors = 0;
    COMSTAT Status;
};

// Event mask bits of SetCommMask / WaitCommEvent.
constexpr uint32_t EV_RXCHAR = 0x01, EV_RXFLAG = 0x02, EV_TXEMPTY = 0x04, EV_CTS = 0x08, EV_DSR = 0x10,
                   EV_RLSD = 0x20, EV_BREAK = 0x40, EV_ERR = 0x80, EV_RING = 0x100;
// Error bits of ClearCommError.
constexpr uint32_t CE_RXOVER = 0x01, CE_OVERRUN = 0x02, CE_RXPARITY = 0x04, CE_FRAME = 0x08, CE_BREAK = 0x10;
// PurgeComm flags. PURGE_RXABORT also ends the reads pending.
constexpr uint32_t PURGE_TXABORT = 0x01, PURGE_RXABORT = 0x02, PURGE_TXCLEAR = 0x04, PURGE_RXCLEAR = 0x08;
// EscapeCommFunction.
constexpr uint32_t SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6;

// The device I/O control codes that serial drivers of this platform answer.
enum SerialControl : uint32_t {
    IOCTL_SERIAL_SET_QUEUE_SIZE = 0x001B0008, // in: two u32 (in, out)
    IOCTL_SERIAL_GET_DCB = 0x001B0010,        // out: DCB
    IOCTL_SERIAL_SET_DCB = 0x001B0014,        // in: DCB
    IOCTL_SERIAL_GET_TIMEOUTS = 0x001B0018,   // out: COMMTIMEOUTS
    IOCTL_SERIAL_SET_TIMEOUTS = 0x001B001C,   // in: COMMTIMEOUTS
    IOCTL_SERIAL_SET_WAIT_MASK = 0x001B0020,  // in: u32 mask; ends a pending wait
    IOCTL_SERIAL_WAIT_ON_MASK = 0x001B0024,   // out: u32 events that ended the wait
    IOCTL_SERIAL_GET_COMMSTATUS = 0x001B0028, // out: u32 errors (cleared by the call) + COMSTAT
    IOCTL_SERIAL_PURGE = 0x001B002C,          // in: u32 flags
    IOCTL_SERIAL_ESCAPE = 0x001B0030,         // in: u32 function
};

[[nodiscard]] bool SetupComm(Device* device, uint32_t inQueue, uint32_t outQueue);
[[nodiscard]] bool GetCommState(Device* device, DCB* dcb);
[[nodiscard]] bool SetCommState(Device* device, const DCB* dcb);
[[nodiscard]] bool GetCommTimeouts(Device* device, COMMTIMEOUTS* timeouts);
[[nodiscard]] bool SetCommTimeouts(Device* device, const COMMTIMEOUTS* timeouts);
[[nodiscard]] bool SetCommMask(Device* device, uint32_t mask);
// Blocks until an event of the mask occurs or the mask is set again (then `events` is 0).
[[nodiscard]] bool WaitCommEvent(Device* device, uint32_t* events);
[[nodiscard]] bool ClearCommError(Device* device, uint32_t* errors, COMSTAT* status);
[[nodiscard]] bool PurgeComm(Device* device, uint32_t flags);
[[nodiscard]] bool EscapeCommFunction(Device* device, uint32_t function);

} // namespace plat
