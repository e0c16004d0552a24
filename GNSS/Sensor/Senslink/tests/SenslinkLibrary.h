#pragma once
// libSenslink.so as an outside program sees it: loaded by name ("Senslink.dll", as the service asks
// for it) and every export bound by name, the C++ copy assignment by its mangled name.
#include "Sensor/Senslink/Senslink.h"

#include "Platform/Library.h"

namespace senslink::test {

class SenslinkLibrary {
public:
    SenslinkLibrary();

    // True when the library loaded and every export was found.
    bool Complete() const { return m_complete; }
    const std::string& Error() const { return m_library.Error(); }

#define SENSLINK_FUNCTION(name) decltype(&::name) name = nullptr;
#include "SenslinkFunctions.inc"
#undef SENSLINK_FUNCTION

    // SensorEvtData::operator= called through its export.
    SensorEvtData* (*Assign)(SensorEvtData* to, const SensorEvtData* from) = nullptr;

    // Posts one event with values (v, v + 1, v + 2, v + 3).
    void Post(int32_t sensorIndex, int64_t timeMs, float v = 0.0f) const;

private:
    plat::Library m_library;
    bool m_complete = false;
};

} // namespace senslink::test
