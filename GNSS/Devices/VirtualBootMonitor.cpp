/*
 * Plays a module's boot monitor over a serial line. Until the host first sends a valid frame, the
 * monitor repeats a boot report every 100 ms. After that it answers framed requests: data frames
 * are written into simulated SRAM or DDR, and commands report memory, return board tables, erase
 * or program flash, or end the run to start the application or JTAG mode. Flash takes an image
 * staged in RAM, finds its header by a marker and stores it in the boot-loader or application
 * slot. Fault settings can drop the link after some data frames, corrupt replies, slow the
 * programming or fail it. Command codes are recorded under a lock so Requests can read them while
 * Run works.
 */
#include "Devices/VirtualBootMonitor.h"

#include "Platform/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace devices {
namespace {

constexpr std::chrono::milliseconds kAnnouncePeriod{100};
constexpr std::chrono::milliseconds kRequestWait{1000};
// The 8 bytes are StoreData's address and size prefix, so a data frame carries at most 16384 bytes
// of data.
constexpr uint32_t kMaxHostPayload = 8 + 16384;
constexpr uint32_t kMarker = 0xA9B8C7D6;
// The marker may lie at any offset below 192, and 64 header bytes must follow the match.
constexpr size_t kHeaderSpan = 192, kHeaderSize = 64;

// Monitor frames and reports carry 16-bit fields; the values given are cut to them.
void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    plat::AppendLe<uint16_t>(out, static_cast<uint16_t>(value));
}

} // namespace

// Scans byte by byte, not word-aligned, and returns the first match. An image shorter than 64
// bytes yields null; one of 100 bytes is scanned at offsets 0 to 36.
const uint8_t* VirtualBootMonitor::ImageHeader(const std::vector<uint8_t>& image)
{
    for (size_t offset = 0; offset < kHeaderSpan && offset + kHeaderSize <= image.size(); ++offset)
        if (plat::LoadLe<uint32_t>(image.data() + offset) == kMarker)
            return image.data() + offset;
    return nullptr;
}

// Word n starts at byte 4n, so word 3 is bytes 12 to 15.
uint32_t VirtualBootMonitor::HeaderWord(const uint8_t* header, size_t word)
{
    return plat::LoadLe<uint32_t>(header + 4 * word);
}

// The layout is 0x01, id, a little-endian 16-bit length, the payload, a little-endian 16-bit sum
// of the id, length and payload bytes, and 0x04. For id 0xA1 with payload {0x10, 0x20}, the sum is
// 0xD3, giving 01 A1 02 00 10 20 D3 00 04.
std::vector<uint8_t> VirtualBootMonitor::Frame(uint8_t id, const std::vector<uint8_t>& payload)
{
    // Sized whole and filled in place: growing a vector made from a short list draws a false
    // out-of-bounds warning from GCC 12.
    std::vector<uint8_t> frame(4 + payload.size() + 3);
    frame[0] = 0x01;
    frame[1] = id;
    plat::StoreLe<uint16_t>(&frame[2], static_cast<uint16_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    uint32_t sum = 0;
    for (size_t i = 1; i < 4 + payload.size(); ++i)
        sum += frame[i];
    plat::StoreLe<uint16_t>(&frame[4 + payload.size()], static_cast<uint16_t>(sum));
    frame.back() = 0x04;
    return frame;
}

// Lays out the application's status letter and header fields at bytes 8, 12, 24, 28, 32 and 36,
// then the loader's letter and fields at 8 and 12, in 24 bytes. 'G' means the no-flash fault, 'A'
// a valid slot with a header, and 'N' anything else.
std::vector<uint8_t> VirtualBootMonitor::BootReport()
{
    std::vector<uint8_t> report;
    const VirtualFlash::Slot& app = m_flash.Application();
    const uint8_t* appHeader = app.valid ? ImageHeader(app.image) : nullptr;
    report.push_back(m_faults.noFlash ? 'G' : appHeader ? 'A' : 'N');
    // A missing header reads as zeros; 64 bytes covers the furthest read, at 36 to 39.
    const uint8_t zero[64] = {};
    const uint8_t* words = appHeader ? appHeader : zero;
    PutU16(report, plat::LoadLe<uint32_t>(words + 8));
    plat::AppendLe<uint32_t>(report, plat::LoadLe<uint32_t>(words + 12));
    PutU16(report, plat::LoadLe<uint32_t>(words + 24));
    PutU16(report, plat::LoadLe<uint32_t>(words + 28));
    PutU16(report, plat::LoadLe<uint32_t>(words + 32));
    plat::AppendLe<uint32_t>(report, plat::LoadLe<uint32_t>(words + 36));
    const VirtualFlash::Slot& loader = m_flash.BootLoader();
    const uint8_t* loaderHeader = loader.valid ? ImageHeader(loader.image) : nullptr;
    report.push_back(loaderHeader ? 'A' : 'N');
    words = loaderHeader ? loaderHeader : zero;
    PutU16(report, plat::LoadLe<uint32_t>(words + 8));
    plat::AppendLe<uint32_t>(report, plat::LoadLe<uint32_t>(words + 12));
    return report;
}

// Returns a copy taken under the lock, so the caller can read it while Run appends.
std::vector<uint8_t> VirtualBootMonitor::Requests() const
{
    std::lock_guard<std::mutex> guard(m_requestsLock);
    return m_requests;
}

// A failed write of the announcement ends the loop with eOff. Once a valid frame has arrived, the
// wait rises to one second and the announcements stop.
VirtualBootMonitor::Exit VirtualBootMonitor::Run(BootLine& line)
{
    bool requested = false;
    while (!line.Off()) {
        if (!requested && !Send(line, 0xA1, BootReport()))
            break;
        Request request;
        // A timed-out or malformed frame is dropped without a reply and the loop goes on.
        if (!ReadFrame(line, request, requested ? kRequestWait : kAnnouncePeriod))
            continue;
        requested = true;
        if (request.id == 0xA4) {
            // The count runs across the monitor's life. With a limit of 2, the third data frame
            // ends the run unacknowledged.
            if (++m_dataFrames > m_faults.dataFramesBeforeLoss)
                return Exit::eLinkLost;
            (void)Ack(line, StoreData(request.payload));
            continue;
        }
        // A command is id 0xA2 with 13 bytes: a code, then three little-endian words p1, p2 and
        // p3.
        if (request.id != 0xA2 || request.payload.size() != 13)
            continue;
        const uint8_t code = request.payload[0];
        {
            std::lock_guard<std::mutex> guard(m_requestsLock);
            // Every code is recorded before it is handled, unknown ones included.
            m_requests.push_back(code);
        }
        const uint32_t p1 = plat::LoadLe<uint32_t>(&request.payload[1]), p2 = plat::LoadLe<uint32_t>(&request.payload[5]),
                       p3 = plat::LoadLe<uint32_t>(&request.payload[9]);
        switch (code) {
        case 0x90: // acknowledgement
        case 0x99: // speed change: the host follows with its own port
            (void)Ack(line, true);
            break;
        case 0x9D: {
            std::vector<uint8_t> report;
            // Answers with the SRAM and DDR base and size as four little-endian 32-bit words.
            for (uint32_t value : {kSramBase, kSramSize, kDdrBase, kDdrSize})
                plat::AppendLe<uint32_t>(report, value);
            (void)Send(line, 0xA5, report);
            break;
        }
        case 0x91:
            m_runAddress = p1;
            // Reads word 3 of any header found in the first 192 bytes at the run address. If the
            // address is not in RAM, m_runVersion keeps its old value.
            if (const uint8_t* loaded = Ram(p1, 192)) {
                const std::vector<uint8_t> start(loaded, loaded + 192);
                const uint8_t* header = ImageHeader(start);
                m_runVersion = header ? HeaderWord(header, 3) : 0;
            }
            (void)Ack(line, true);
            return Exit::eRunApp;
        case 0x92:
            (void)Ack(line, true);
            return Exit::eJtagMode;
        case 0x9F:
            (void)Ack(line, Flash(line, p1, p2, p3));
            break;
        case 0x9C:
            // Invalidates the application slot, and the acknowledgement reports whether saving
            // worked.
            m_flash.Application().valid = false;
            (void)Ack(line, m_flash.Save());
            break;
        case 0x98: {
            // Only p1's low byte selects the table. The answer echoes that byte, then a 16-bit
            // length and the table's bytes.
            const std::vector<uint8_t>& table = m_boardTables[static_cast<uint8_t>(p1)];
            std::vector<uint8_t> answer{static_cast<uint8_t>(p1)};
            PutU16(answer, static_cast<uint32_t>(table.size()));
            answer.insert(answer.end(), table.begin(), table.end());
            (void)Send(line, 0xA8, answer);
            break;
        }
        default:
            (void)Ack(line, false);
        }
    }
    return Exit::eOff;
}

// Discards bytes until a 0x01, each byte within `wait`; the rest of the frame must then arrive
// within one second. The host's length and sum are read high byte first, and the sum covers the
// id, length and payload. An oversized length is refused before anything is allocated.
bool VirtualBootMonitor::ReadFrame(BootLine& line, Request& request, std::chrono::milliseconds wait)
{
    uint8_t byte = 0;
    do {
        if (!line.ReadExact(&byte, 1, wait))
            return false;
    } while (byte != 0x01);
    uint8_t head[3];
    if (!line.ReadExact(head, sizeof head, kRequestWait))
        return false;
    const uint32_t length = head[1] << 8 | head[2];
    if (length > kMaxHostPayload)
        return false;
    std::vector<uint8_t> rest(length + 3);
    if (!line.ReadExact(rest.data(), rest.size(), kRequestWait))
        return false;
    uint32_t sum = head[0] + head[1] + head[2];
    for (uint32_t i = 0; i < length; ++i)
        sum += rest[i];
    if ((sum & 0xFFFF) != static_cast<uint32_t>(rest[length] << 8 | rest[length + 1]) || rest[length + 2] != 0x04)
        return false;
    request.id = head[0];
    request.payload.assign(rest.begin(), rest.begin() + length);
    return true;
}

bool VirtualBootMonitor::Send(BootLine& line, uint8_t id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame = Frame(id, payload);
    if (m_faults.corruptReply)
        frame[frame.size() - 3] ^= 0x5A;
    return line.Write(frame);
}

// The bounds are checked as an offset against size subtracted from the region size, so address
// plus size cannot overflow. For example, the last 4 bytes of SRAM pass but 5 bytes from there
// fail. DDR grows on demand to the end of the touched range, so an earlier DDR pointer may be
// invalid after a later call grows it.
const uint8_t* VirtualBootMonitor::Ram(uint32_t address, uint32_t size)
{
    if (address >= kSramBase && size <= kSramSize && address - kSramBase <= kSramSize - size)
        return m_sram.data() + (address - kSramBase);
    if (address >= kDdrBase && size <= kDdrSize && address - kDdrBase <= kDdrSize - size) {
        const size_t end = address - kDdrBase + size;
        if (m_ddr.size() < end)
            m_ddr.resize(end);
        return m_ddr.data() + (address - kDdrBase);
    }
    return nullptr;
}

bool VirtualBootMonitor::StoreData(const std::vector<uint8_t>& payload)
{
    // The payload is an address, a size and exactly that many bytes, so a 12-byte payload must
    // declare a size of 4.
    if (payload.size() < 8 || plat::LoadLe<uint32_t>(&payload[4]) != payload.size() - 8)
        return false;
    const uint32_t size = plat::LoadLe<uint32_t>(&payload[4]);
    uint8_t* at = const_cast<uint8_t*>(Ram(plat::LoadLe<uint32_t>(&payload[0]), size));
    if (!at)
        return false;
    std::memcpy(at, payload.data() + 8, size);
    return true;
}

// Stage 1 reports erasing without delay, while stage 2 sleeps flashBlockMs before each block. For
// an image of 2.5 blocks, each stage reports 40, 80 and 100 percent.
bool VirtualBootMonitor::Flash(BootLine& line, uint32_t ramAddress, uint32_t flashAddress, uint32_t size)
{
    const uint8_t* staged = Ram(ramAddress, size);
    if (!staged || size == 0)
        return false;
    std::vector<uint8_t> image(staged, staged + size);
    const uint8_t* header = ImageHeader(image);
    if (!header)
        return false;
    // Stage 1 erases and stage 2 programs, block by block, each reporting what it has done; stage
    // 3 at 0 tells the image is in flash.
    const auto report = [&](uint8_t stage, uint32_t percent) {
        std::vector<uint8_t> progress{stage};
        PutU16(progress, percent);
        return Send(line, 0xA7, progress);
    };
    for (uint8_t stage : {1, 2}) {
        for (uint32_t done = 0; done < size; done += kFlashBlock) {
            if (stage == 2 && !line.Sleep(std::chrono::milliseconds(m_faults.flashBlockMs)))
                return false;
            // Computed in 64 bits, so done plus a block cannot wrap near 4 GiB.
            const uint64_t finished = std::min<uint64_t>(size, uint64_t{done} + kFlashBlock);
            if (!report(stage, static_cast<uint32_t>(finished * 100 / size)))
                return false;
        }
    }
    const std::string text = m_faults.flashFails ? "flash program error" : "flash programmed";
    // The message is a zero byte, a little-endian 16-bit length, then the text.
    std::vector<uint8_t> message(3 + text.size()); // sized whole, as in Frame
    plat::StoreLe<uint16_t>(&message[1], static_cast<uint16_t>(text.size()));
    std::copy(text.begin(), text.end(), message.begin() + 3);
    (void)Send(line, 0xA9, message);
    // With the flashFails fault, the error message is still sent, but stage 3 is not, and no slot
    // changes.
    if (m_faults.flashFails || !report(3, 0))
        return false;
    const uint32_t loadAddress = plat::LoadLe<uint32_t>(header + 16);
    // The header's load address at byte 16 chooses the slot: an address inside SRAM means the boot
    // loader, anything else the application.
    const bool bootLoader = loadAddress >= kSramBase && loadAddress - kSramBase < kSramSize;
    VirtualFlash::Slot& slot = bootLoader ? m_flash.BootLoader() : m_flash.Application();
    // The slot becomes valid at flashAddress with the image, and the result is whether saving
    // succeeded.
    slot = {true, flashAddress, std::move(image)};
    return m_flash.Save();
}

} // namespace devices
