#pragma once
// The boot monitor that the module's boot ROM starts: it speaks the monitor's framed protocol on the
// boot serial line (host frames: length and sum high byte first; module frames: low byte first),
// announces itself with its boot report until the host's first request, and serves the memory
// report, speed change, data frames into its RAM, running a loaded image, flashing a staged image
// into the module's flash (with progress and text frames), invalidating the flash application and
// the sensor board's tables. Images are told apart by their header: one loaded into internal SRAM
// is the boot loader, any other the application.
#include "Devices/BootLine.h"
#include "Devices/VirtualFlash.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace devices {

class VirtualBootMonitor {
public:
    static constexpr uint32_t kSramBase = 0x80000000, kSramSize = 0x20000;
    static constexpr uint32_t kDdrBase = 0xC0000000, kDdrSize = 0x4000000;
    // Bytes programmed per progress frame.
    static constexpr uint32_t kFlashBlock = 0x10000;

    struct Faults {
        bool flashFails = false;      // a flash request is answered with status 0 after its progress
        bool noFlash = false;         // the boot report says no flash is available ('G')
        bool corruptReply = false;    // every frame sent carries a wrong sum
        uint32_t dataFramesBeforeLoss = UINT32_MAX; // the link goes silent after this many data frames
        uint32_t flashBlockMs = 0;    // programming time of each flash block
    };
    enum class Exit { eOff, eRunApp, eJtagMode, eLinkLost };

    // Reads the flash of the current data root.
    explicit VirtualBootMonitor(Faults faults) : m_faults(faults) {}

    Exit Run(BootLine& line);

    void SetBoardTable(uint8_t table, std::vector<uint8_t> bytes) { m_boardTables[table] = std::move(bytes); }
    uint32_t DataFrames() const { return m_dataFrames.load(); }
    // The request bytes received so far, in order.
    std::vector<uint8_t> Requests() const;
    uint32_t RunAddress() const { return m_runAddress; }
    // The version in the header of the image it was told to run (0 without one).
    uint32_t RunVersion() const { return m_runVersion; }

    // The boot report of what the flash holds (24 bytes).
    std::vector<uint8_t> BootReport();
    // A module frame: start, id, length and sum low byte first, end.
    static std::vector<uint8_t> Frame(uint8_t id, const std::vector<uint8_t>& payload);
    // The firmware image header in the first 192 bytes of `image` (read apart from the service's
    // own header code); null without one.
    static const uint8_t* ImageHeader(const std::vector<uint8_t>& image);
    static uint32_t HeaderWord(const uint8_t* header, size_t word);

private:
    struct Request {
        uint8_t id = 0;
        std::vector<uint8_t> payload;
    };
    // The next host frame with a good sum and end byte; false when none came within `wait`.
    bool ReadFrame(BootLine& line, Request& request, std::chrono::milliseconds wait);
    bool Send(BootLine& line, uint8_t id, const std::vector<uint8_t>& payload);
    bool Ack(BootLine& line, bool accepted) { return Send(line, 0xA3, {static_cast<uint8_t>(accepted ? 1 : 0)}); }
    bool StoreData(const std::vector<uint8_t>& payload);
    const uint8_t* Ram(uint32_t address, uint32_t size);
    bool Flash(BootLine& line, uint32_t ramAddress, uint32_t flashAddress, uint32_t size);

    VirtualFlash m_flash;
    Faults m_faults;
    std::vector<uint8_t> m_sram = std::vector<uint8_t>(kSramSize);
    std::vector<uint8_t> m_ddr; // grows to the highest byte written
    std::map<uint8_t, std::vector<uint8_t>> m_boardTables;
    std::atomic<uint32_t> m_dataFrames{0};
    mutable std::mutex m_requestsLock;
    std::vector<uint8_t> m_requests;
    uint32_t m_runAddress = 0;
    uint32_t m_runVersion = 0;
};

} // namespace devices
