/*
 * Loads the library by name and binds each export listed in SenslinkFunctions.inc, plus the copy
 * assignment by its mangled name; any missing one leaves it incomplete.
 */
#include "SenslinkLibrary.h"

namespace senslink::test {

SenslinkLibrary::SenslinkLibrary()
{
    if (!m_library.Load("Senslink.dll"))
        return;
    m_complete = true;
#define SENSLINK_FUNCTION(name)                               \
    name = m_library.Find<std::remove_pointer_t<decltype(name)>>(#name); \
    m_complete = m_complete && name;
#include "SenslinkFunctions.inc"
#undef SENSLINK_FUNCTION
    Assign = reinterpret_cast<decltype(Assign)>(m_library.Symbol("_ZN13SensorEvtDataaSERKS_"));
    m_complete = m_complete && Assign;
}

void SenslinkLibrary::Post(int32_t sensorIndex, int64_t timeMs, float v) const
{
    // Four values with count 4 and accuracy 3, matching the peer's event lines.
    const float values[4] = {v, v + 1, v + 2, v + 3};
    ServerAddData(sensorIndex, timeMs, values, 4, 3);
}

} // namespace senslink::test
