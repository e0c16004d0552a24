#pragma once
// The server's view of whether any client wants an engine: the subscriber count that the clients keep
// in the shared section. The enable and disable events only say that the count may have moved; one
// set while no host held it open is lost, so a host that followed the events would stay wrong.
#include "Sensor/Senslink/ExchangeSection.h"

#include "Platform/SharedSection.h"

#include <atomic>

namespace senslink {

enum class Engine { eSensor, eRange };

class EngineSubscribers {
public:
    explicit EngineSubscribers(Engine engine) : m_engine(engine) {}

    // Whether at least one client wants the engine; false while the section cannot be mapped. The
    // section is mapped on first use and kept, so that the counts outlive every client's leaving.
    bool Wanted()
    {
        if (!m_section.IsOpen() && !m_section.Open(kSectionName, sizeof(SensorExchangeSection)))
            return false;
        auto& section = *static_cast<SensorExchangeSection*>(m_section.Data());
        int32_t& count = m_engine == Engine::eRange ? section.rangeSubscribers : section.sensorSubscribers;
        return std::atomic_ref<int32_t>(count).load() > 0;
    }

private:
    Engine m_engine;
    plat::SharedSection m_section;
};

} // namespace senslink
