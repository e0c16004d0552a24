// Monitor frames on the wire: the host's request frames byte for byte, and the parser of the
// module's frames fed whole, byte by byte and split at every boundary.
#include "Host/OLIXSvc/boot/MonitorFrameParser.h"
#include "Host/OLIXSvc/boot/SerialMonitorLink.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Zeros(size_t n)
{
    return Bytes(n, 0);
}

// Concatenates the parts in the order given, so a frame can be written as header, padding and
// tail.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A port that keeps what is written and answers every complete frame with the next reply.
class ScriptedPort : public CPort {
public:
    std::deque<Bytes> replies;
    Bytes written;

    // Reports the bytes already queued without waiting, so a request with no scripted reply sees
    // zero at once instead of blocking.
    int32_t WaitForData(uint32_t) override { return static_cast<int32_t>(m_input.size()); }
    int32_t GetRxCount() override { return static_cast<int32_t>(m_input.size()); }
    bool Read(uint8_t* buffer, uint32_t count) override
    {
        std::copy_n(m_input.begin(), count, buffer);
        m_input.erase(m_input.begin(), m_input.begin() + count);
        return true;
    }
    bool Close() override { return true; }
    bool Purge(uint32_t) override { return true; }
    bool Write(const uint8_t* data, uint32_t count) override
    {
        written.insert(written.end(), data, data + count);
        // A reply is released only by a three-byte write ending in 0x04, the shape of the
        // sum-and-end tail of the request frames below, so each reply arrives after a whole
        // request has gone out.
        if (count == 3 && data[2] == 0x04 && !replies.empty()) {
            m_input.insert(m_input.end(), replies.front().begin(), replies.front().end());
            replies.pop_front();
        }
        return true;
    }
    bool IsOpen() override { return true; }

private:
    std::deque<uint8_t> m_input;
};

// A reply frame is start byte 0x01, identifier 0xA3, length 1, payload 1, sum 0x00A5 (A3 + 01 + 00
// + 01) and end byte 0x04. Its length and sum are low byte first, unlike in the request frames.
const Bytes kAccepted{0x01, 0xA3, 0x01, 0x00, 0x01, 0xA5, 0x00, 0x04};

TEST(MonitorFrames, RequestFramesCarryLengthAndSumHighByteFirst)
{
    struct Case {
        uint32_t request, p1;
        Bytes frame;
    };
    // Each request frame is 0x01, 0xA2, length 13 high byte first, the request code, the parameter
    // in four low-byte-first bytes, eight zeros, the sum high byte first, then 0x04. For the speed
    // change, 923076 = 0x000E15C4 and A2 + 0D + 99 + C4 + 15 + 0E = 0x022F.
    const Case cases[] = {
        {eRequestSyncAck, 0, Join({{0x01, 0xA2, 0x00, 0x0D, 0x90}, Zeros(12), {0x01, 0x3F, 0x04}})},
        {eRequestChangeSpeed, 923076, Join({{0x01, 0xA2, 0x00, 0x0D, 0x99, 0xC4, 0x15, 0x0E, 0x00}, Zeros(8), {0x02, 0x2F, 0x04}})},
        {eRequestMemoryInfo, 0, Join({{0x01, 0xA2, 0x00, 0x0D, 0x9D}, Zeros(12), {0x01, 0x4C, 0x04}})},
        {eRequestInvalidateFlashApp, 0x1000000, Join({{0x01, 0xA2, 0x00, 0x0D, 0x9C, 0, 0, 0, 0x01}, Zeros(8), {0x01, 0x4C, 0x04}})},
    };
    for (const Case& c : cases) {
        ScriptedPort port;
        // The second reply, a 0xA5 frame of sixteen zero bytes with sum 0x00B5, is held for the
        // next whole request written.
        port.replies = {kAccepted, Join({{0x01, 0xA5, 0x10, 0x00}, Zeros(16), {0xB5, 0x00, 0x04}})};
        CSerialMonitorLink link(port, nullptr, nullptr);
        ASSERT_EQ(link.Connect(100, true), 0u); // sends the acknowledgement request first
        // Forgets the Connect traffic so that only the command's own frame is compared.
        port.written.clear();
        (void)link.Command(c.request, 100, c.p1);
        EXPECT_EQ(port.written, c.frame) << c.request;
    }
}

TEST(MonitorFrames, ADataFrameCarriesAddressLengthAndBytes)
{
    ScriptedPort port;
    port.replies = {kAccepted, kAccepted};
    CSerialMonitorLink link(port, nullptr, nullptr);
    ASSERT_EQ(link.Connect(100, true), 0u);
    port.written.clear();
    const uint8_t data[] = {0xAA, 0xBB};
    // Length 10 counts the four address bytes, the four length bytes and the two data bytes; the
    // second kAccepted answers this data frame.
    EXPECT_EQ(link.SendData(data, 0xC0000000, 2, 100), 0u);
    // sum: A4 + 00 + 0A + C0 + 02 + AA + BB = 0x2D5
    EXPECT_EQ(port.written, (Bytes{0x01, 0xA4, 0x00, 0x0A, 0, 0, 0, 0xC0, 2, 0, 0, 0, 0xAA, 0xBB, 0x02, 0xD5, 0x04}));
}

// A byte stream and the (identifier, payload) pairs the parser must yield from it, in order.
struct ParseCase {
    const char* name;
    Bytes stream;
    std::vector<std::pair<uint32_t, Bytes>> frames;
};

TEST(MonitorFrames, TheParserTakesOnlyWholeFramesOfTheReplyTable)
{
    const Bytes memory = Join({{0x01, 0xA5, 0x10, 0x00, 0, 0, 0, 0x80, 0, 0, 2, 0, 0, 0, 0, 0xC0, 0, 0, 0, 4},
                               {0xFB, 0x01, 0x04}});
    Bytes tooLong{0x01, 0xA9, 0x01, 0x05}; // 1281 bytes: more than the payload buffer holds
    // Appends the 1281 payload bytes, two sum bytes and an end byte, all 0x20, so the frame is
    // whole in length; the parser must skip it and still find the frame after it.
    tooLong.resize(tooLong.size() + 1281 + 3, 0x20);
    const ParseCase cases[] = {
        {"acknowledgement", kAccepted, {{0xA3, {1}}}},
        {"memory report", memory, {{0xA5, Bytes(memory.begin() + 4, memory.end() - 3)}}},
        {"wrong sum", {0x01, 0xA3, 0x01, 0x00, 0x01, 0xA6, 0x00, 0x04}, {}},
        {"identifier not a reply", {0x01, 0xA2, 0x01, 0x00, 0x01, 0xA4, 0x00, 0x04}, {}},
        {"longer than its row", {0x01, 0xA3, 0x02, 0x00, 0x01, 0x01, 0xA7, 0x00, 0x04}, {}},
        {"no end byte", {0x01, 0xA3, 0x01, 0x00, 0x01, 0xA5, 0x00, 0x05}, {}},
        {"empty payload", {0x01, 0xA9, 0x00, 0x00, 0xA9, 0x00, 0x04}, {{0xA9, {}}}},
        {"noise, then two frames", Join({{0x04, 0x33}, kAccepted, kAccepted}), {{0xA3, {1}}, {0xA3, {1}}}},
        {"beyond the buffer, then a good frame", Join({tooLong, kAccepted}), {{0xA3, {1}}}},
    };
    for (const ParseCase& c : cases) {
        // Short streams are split at every position from 0 to their full length, where split 0
        // first feeds an empty span; the long stream is split only at 0 and 1.
        const size_t splits = c.stream.size() < 64 ? c.stream.size() : 1;
        for (size_t split = 0; split <= splits; ++split)
            for (bool byteByByte : {false, true}) {
                CMonitorFrameParser parser;
                if (byteByByte)
                    for (uint8_t byte : c.stream)
                        parser.Parse({&byte, 1});
                else {
                    parser.Parse({c.stream.data(), split});
                    parser.Parse({c.stream.data() + split, c.stream.size() - split});
                }
                std::vector<std::pair<uint32_t, Bytes>> frames;
                MonitorFrame frame;
                // Take hands out completed frames oldest first and returns false once none are
                // left.
                while (parser.Take(frame))
                    frames.emplace_back(frame.id, frame.payload);
                EXPECT_EQ(frames, c.frames) << c.name << " split " << split << (byteByByte ? " byte by byte" : "");
            }
    }
}

} // namespace
