#pragma once
// The communication manager as the fix manager sees it: it takes each published fix packet,
// keeps a copy of the fix with the time base's reading at that moment, and gives the packet back
// (or holds it, or refuses it, as a case asks). Only AddPacket is used; the rest answers nothing.
#include "support/SilentComm.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"

#include <mutex>
#include <vector>

class FixConsumer : public olixtest::SilentComm {
public:
    struct Published {
        PositionFix fix;
        double timeOfWeek; // the time base's reading when it arrived
    };

    bool AddPacket(CPacket* packet) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto* fixPacket = static_cast<CPositionFixPacket*>(packet);
        m_published.push_back({fixPacket->Fix(), CTimeBase::GetInstance()->GetTimeOfWeek()});
        if (m_refuse)
            return false;
        if (m_hold)
            m_held.push_back(packet);
        else
            packet->Release();
        return true;
    }
    std::vector<Published> PublishedFixes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_published;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_published.size();
    }
    // Keeps the packets it takes from now on instead of releasing them.
    void Hold(bool hold)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hold = hold;
    }
    // Answers false from now on, as a full receive queue does.
    void Refuse(bool refuse)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_refuse = refuse;
    }
    void ReleaseHeld()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (CPacket* packet : m_held)
            packet->Release();
        m_held.clear();
    }


private:
    std::mutex m_lock;
    std::vector<Published> m_published;
    std::vector<CPacket*> m_held;
    bool m_hold = false;
    bool m_refuse = false;
};
