#pragma once
// A module packet class with its payload record. Classes whose log name and log line are fixed
// texts pass them to the constructor; the others override GetLogName and Describe. Until a
// class's codec supplies its own line (describeText null), the packet describes itself in the
// root form: protocol, id and sub-ID.
#include "Host/OLIXSvc/wire/TextFormat.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

#include <type_traits>

template <class Record>
class COLIXPacket : public COLIXPacketBase {
    static_assert(std::is_trivially_copyable_v<Record>, "payload records are plain data");

public:
    bool Parse(const OLIXRawPacket& raw) override
    {
        return ParseInto(raw, m_tag, [](COLIXPacketBase& self) { static_cast<COLIXPacket&>(self).m_record = Record{}; });
    }
    bool Encode(OLIXRawPacket& out) const override { return EncodeFrame(out); }
    bool GetPayload(void** payload) override
    {
        *payload = &m_record;
        return true;
    }
    uint32_t GetTag() const override { return m_tag; }

    int GetLogName(char* buffer, size_t capacity) const override
    {
        return FormatText(buffer, capacity, "%s", m_logName);
    }
    int Describe(char* buffer, size_t capacity) const override
    {
        return m_describeText ? FormatText(buffer, capacity, "%s", m_describeText) : CPacket::Describe(buffer, capacity);
    }

    const Record& GetRecord() const { return m_record; }
    Record& GetRecord() { return m_record; }

protected:
    COLIXPacket(uint32_t id, uint32_t subId, uint32_t payloadLength, const char* logName, const char* describeText,
        uint32_t category = eCategoryData)
        : COLIXPacketBase(id, subId, payloadLength, category)
        , m_logName(logName)
        , m_describeText(describeText)
    {
    }

    Record m_record{};
    uint32_t m_tag = 0;

private:
    const char* m_logName;
    const char* m_describeText;
};
