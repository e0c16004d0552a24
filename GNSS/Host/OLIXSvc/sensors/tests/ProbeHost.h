#pragma once
// A host over a scripted port that records what the base hands to a subclass: each state-machine
// step with its flags, each packet, each custom event. The host thread writes, the test reads, so
// every record is taken under the lock.
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/sensors/SensorHostBase.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace olixtest {

// A device port whose waiting bytes the test sets; it records the size of every read and every write.
class ScriptedPort : public CPort {
public:
    void Receive(const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint32_t> Reads() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reads;
    }
    std::vector<uint8_t> Written() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_written;
    }

    int32_t WaitForData(uint32_t) override { return GetRxCount(); }
    int32_t GetRxCount() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<int32_t>(m_waiting.size());
    }
    bool Read(uint8_t* buffer, uint32_t count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (count > m_waiting.size())
            return false;
        std::copy(m_waiting.begin(), m_waiting.begin() + count, buffer);
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + count);
        m_reads.push_back(count);
        return true;
    }
    bool Close() override { return true; }
    bool Purge(uint32_t) override { return true; }
    bool Write(const uint8_t* data, uint32_t count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_written.insert(m_written.end(), data, data + count);
        return true;
    }
    bool IsOpen() override { return true; }

private:
    mutable std::mutex m_lock;
    std::deque<uint8_t> m_waiting;
    std::vector<uint32_t> m_reads;
    std::vector<uint8_t> m_written;
};

// One command a host sends and the exact bytes it must write for it.
struct FrameCase {
    const char* name;
    std::function<void()> send;
    std::vector<uint8_t> bytes;
};

// Sends each case's command in turn and checks the bytes that reached `port` for it.
inline void ExpectFrames(const ScriptedPort& port, std::span<const FrameCase> cases)
{
    size_t written = port.Written().size();
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        const std::vector<uint8_t> all = port.Written();
        EXPECT_EQ(std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(written), all.end()), c.bytes);
        written = all.size();
    }
}

class ProbeHost : public CSensorHostBase {
public:
    struct Step {
        int32_t state;
        bool entered;
        bool enabled;
        bool timedOut;
    };
    struct Packet {
        uint8_t id;
        uint8_t subId;
        std::vector<uint8_t> payload;
    };

    explicit ProbeHost(CPort* port)
        : CSensorHostBase("ProbeHost", "PROBE:Enable", "PROBE:Disable", senslink::Engine::eSensor, port)
    {
    }
    ~ProbeHost() override { StopHost(); }

    using CSensorHostBase::AddCustomEvent;
    using CSensorHostBase::HandleOLIXPacket;

    // The state the next step returns when the machine is in `from`, and the wait time-out it sets.
    void Script(int32_t from, int32_t to, uint32_t waitTimeoutMs)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_from = from;
        m_to = to;
        m_waitTimeoutMs = waitTimeoutMs;
    }
    std::vector<Step> Steps() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_steps;
    }
    std::vector<Packet> Packets() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_packets;
    }
    std::vector<int32_t> CustomEvents() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_custom;
    }

protected:
    int HandleOLIXPacket(CByteReader& reader, uint8_t id, uint8_t subId) override
    {
        const std::vector<uint8_t> payload(reader.Unread(), reader.Unread() + reader.Remaining());
        std::lock_guard<std::mutex> guard(m_lock);
        m_packets.push_back({id, subId, payload});
        return 1;
    }
    int32_t StateMachine(int32_t state, bool entered, bool& enabled, bool timedOut, uint32_t& waitTimeoutMs) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_steps.push_back({state, entered, enabled, timedOut});
        if (state != m_from)
            return state;
        waitTimeoutMs = m_waitTimeoutMs;
        return m_to;
    }
    void HandleCustomEvent(int32_t type) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_custom.push_back(type);
    }

private:
    mutable std::mutex m_lock;
    int32_t m_from = -100;
    int32_t m_to = 0;
    uint32_t m_waitTimeoutMs = plat::INFINITE;
    std::vector<Step> m_steps;
    std::vector<Packet> m_packets;
    std::vector<int32_t> m_custom;
};

} // namespace olixtest
