#pragma once
// Senslink: sensor events from the one server (the receiver service) to up to 32 client processes.
// Every process that loads the library shares one section holding a pool of events and a ring of pool
// indices per client slot. Typical client: ClientInit; ClientSetSensorMask; then ClientWaitEventData,
// ClientGetNextEventData until it gives null, ClientReleaseEventData for each event; ClientDeinit.
#include <cstdint>

#define SENSLINK_API __attribute__((visibility("default")))

// The sensors, by the bit each has in a client's mask (1 << index).
enum SensorIndex : int32_t {
    SENSOR_MAGNETIC_FIELD = 0,
    SENSOR_GYROSCOPE = 1,
    SENSOR_ACCELEROMETER = 2,
    SENSOR_ROTATION_VECTOR = 3,
    SENSOR_RAW_MAGNETIC_FIELD = 4,
    SENSOR_RAW_GYROSCOPE = 5,
    SENSOR_RAW_ACCELEROMETER = 6,
    SENSOR_RANGE = 7,
    SENSOR_MAGNETIC_DIP = 8,
};
constexpr int32_t kSensorCount = 9;

// One event in the shared pool (40 bytes, little-endian).
struct SensorEvtData {
    int32_t refCount;     // client rings (and clients) holding the entry; free at 0 or less
    int32_t sensorIndex;  // SensorIndex
    int64_t timestamp;    // server time in milliseconds times 1,000,000
    float values[4];
    int32_t valueCount;   // 0 to 4
    int32_t accuracy;     // 0 to 3

    SENSLINK_API SensorEvtData& operator=(const SensorEvtData& other); // copies all 40 bytes
};
static_assert(sizeof(SensorEvtData) == 40);

// One row of the sensor table (608 bytes); texts are UTF-16 and zero-terminated.
struct SensorProperties {
    float maxRange;
    int32_t minDelay;
    char16_t name[128];
    float resolution;
    float power;
    char16_t vendor[128];
    int32_t version;
    int32_t type;         // SensorType
    uint32_t maskBit;     // 1 << sensorIndex
    int32_t sensorIndex;
    char16_t board[32];
};
static_assert(sizeof(SensorProperties) == 608);

extern "C" {

// Server side: the service only.
SENSLINK_API void ServerInit();
SENSLINK_API int32_t ServerDeinit();
SENSLINK_API void ServerAddData(int32_t sensorIndex, int64_t timeMs, const float* values, int32_t valueCount,
                                int32_t accuracy);

// Client side. A slot argument must be a slot that this process claimed and has not freed.
SENSLINK_API int32_t ClientInit();               // the slot, or -1 when none is free
SENSLINK_API int32_t ClientDeinit(int32_t slot); // the slot's in-use count afterwards (0), -1 for a slot not ours
SENSLINK_API int32_t ClientSetSensorMask(int32_t slot, uint32_t mask);
SENSLINK_API int32_t ClientWaitEventData(uint32_t timeoutMs); // 1 when events are queued
SENSLINK_API SensorEvtData* ClientGetNextEventData(int32_t slot);
SENSLINK_API int32_t ClientReleaseEventData(SensorEvtData* event); // the count left; -1 for a foreign pointer

SENSLINK_API int32_t ClientGetSensorCount();
SENSLINK_API SensorProperties* ClientGetSensorProperties(int32_t index);
SENSLINK_API int32_t ClientIsSensorAvailable(int32_t index);

} // extern "C"
