#pragma once
// A serial line inside the process: the port end is what a port opens through the device table, the
// far end is what the other side (a test, a virtual device) reads and writes. Unlike a pseudo-terminal
// it can carry a line break and a line error, and it can be told to misbehave on writes.
#include "Platform/SerialDriver.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace devices {

class VirtualSerialLine : public std::enable_shared_from_this<VirtualSerialLine> {
public:
    static std::shared_ptr<VirtualSerialLine> Create();
    ~VirtualSerialLine();

    // Makes the device name ("COM7:", "IUA2:") open this line's port end; one opener at a time.
    void RegisterAs(const std::string& deviceName);
    // The port end for one opener; null while it is open.
    std::unique_ptr<plat::Device> OpenPortEnd();
    bool PortEndOpen() const;

    // The far end: bytes written here arrive at the port end and the reverse. Its read time-outs
    // start as "return at once". Asked for its line settings, it tells those last applied to the
    // port end (no baud rate before any).
    plat::Device& FarEnd();
    // Line settings last applied to the port end.
    plat::DCB PortSettings();
    // Hands the far end to an outside program: a raw pseudo-terminal whose slave is linked at `link`
    // carries its bytes both ways until the line goes. The far end is then no longer for the caller.
    // A pseudo-terminal cannot carry a line break, so the program sends one by setting the named
    // event BreakEventName(link).
    bool LinkFarEnd(const std::filesystem::path& link);
    // "BREAK:" and the link's file name.
    static std::string BreakEventName(const std::filesystem::path& link);

    // Faults seen by the port end.
    void InjectBreak();
    void InjectLineError(uint32_t errors = plat::CE_FRAME);
    // The next writes of the port end carry at most these many bytes each (or stall), and report so.
    void ScriptWrites(std::vector<uint32_t> limits);
    static constexpr uint32_t kStall = 0xFFFFFFFFu; // a script entry: the write takes its whole time-out, carries nothing
    // Holds every write of the port end inside the driver until released (all, or one at a time);
    // WaitForHeldWrite waits up to `timeoutMs` until a write is held and not yet released.
    void HoldWrites(bool hold);
    void ReleaseOneWrite();
    bool WaitForHeldWrite(uint32_t timeoutMs);
    // Status queries of the port end fail (a driver whose error state cannot be read).
    void FailStatus(bool fail);

private:
    class End;
    class PortHandle;
    class Bridge;
    class BreakListener;
    VirtualSerialLine();

    std::unique_ptr<End> m_port;
    std::unique_ptr<End> m_far;
    std::unique_ptr<Bridge> m_bridge; // destroyed first: it uses the far end
    std::unique_ptr<BreakListener> m_breaks; // destroyed before both ends: it injects into the port end
};

} // namespace devices
