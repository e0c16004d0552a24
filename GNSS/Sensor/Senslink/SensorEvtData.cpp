/*
 * Copy assignment: a byte copy of the whole event, skipped when assigning to itself.
 */
#include "Sensor/Senslink/Senslink.h"

#include <cstring>

SensorEvtData& SensorEvtData::operator=(const SensorEvtData& other)
{
    if (this != &other)
        std::memcpy(static_cast<void*>(this), &other, sizeof *this);
    return *this;
}
