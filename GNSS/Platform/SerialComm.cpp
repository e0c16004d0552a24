/*
 * Maps each serial communication call onto one device I/O control, sent by Control with a fixed
 * input or output buffer.
 */
#include "Platform/SerialComm.h"

namespace plat {
namespace {

bool Control(Device* device, uint32_t code, const void* in, uint32_t inSize, void* out = nullptr,
             uint32_t outSize = 0)
{
    uint32_t returned = 0;
    // Succeeds only when the driver returns exactly outSize bytes; set requests pass 0, so a reply
    // carrying data counts as failure.
    return DeviceIoControl(device, code, in, inSize, out, outSize, &returned) && returned == outSize;
}

} // namespace

bool SetupComm(Device* device, uint32_t inQueue, uint32_t outQueue)
{
    // The input queue size goes first, then the output, the order IOCTL_SERIAL_SET_QUEUE_SIZE
    // takes.
    const uint32_t sizes[2] = {inQueue, outQueue};
    return Control(device, IOCTL_SERIAL_SET_QUEUE_SIZE, sizes, sizeof sizes);
}

bool GetCommState(Device* device, DCB* dcb)
{
    return Control(device, IOCTL_SERIAL_GET_DCB, nullptr, 0, dcb, sizeof *dcb);
}

bool SetCommState(Device* device, const DCB* dcb)
{
    return Control(device, IOCTL_SERIAL_SET_DCB, dcb, sizeof *dcb);
}

bool GetCommTimeouts(Device* device, COMMTIMEOUTS* timeouts)
{
    return Control(device, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, timeouts, sizeof *timeouts);
}

bool SetCommTimeouts(Device* device, const COMMTIMEOUTS* timeouts)
{
    return Control(device, IOCTL_SERIAL_SET_TIMEOUTS, timeouts, sizeof *timeouts);
}

bool SetCommMask(Device* device, uint32_t mask)
{
    return Control(device, IOCTL_SERIAL_SET_WAIT_MASK, &mask, sizeof mask);
}

// Events start at 0, so a wait ended by a new mask reports none.
bool WaitCommEvent(Device* device, uint32_t* events)
{
    *events = 0;
    return Control(device, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, events, sizeof *events);
}

bool ClearCommError(Device* device, uint32_t* errors, COMSTAT* status)
{
    SERIAL_STATUS reply;
    if (!Control(device, IOCTL_SERIAL_GET_COMMSTATUS, nullptr, 0, &reply, sizeof reply))
        return false;
    // Either out pointer may be null; the reply is read whole even when both are.
    if (errors)
        *errors = reply.Errors;
    if (status)
        *status = reply.Status;
    return true;
}

bool PurgeComm(Device* device, uint32_t flags)
{
    return Control(device, IOCTL_SERIAL_PURGE, &flags, sizeof flags);
}

bool EscapeCommFunction(Device* device, uint32_t function)
{
    return Control(device, IOCTL_SERIAL_ESCAPE, &function, sizeof function);
}

} // namespace plat
