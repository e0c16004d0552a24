/*
 * Implements the single platform manager and the free helpers around it. Creation opens a
 * write-only end of the service event queue, fills the factory word table from the factory items,
 * and fixes the product identity from the product number and board revision. Later getters answer
 * from that identity, from the registry key SYSTEM\RECEIVER, from the power and time-zone queries,
 * or from the firmware fields other callers set. Reset requests travel through the service event
 * queue. LED patterns go to "LedNotifications", which is opened on each change. GetInstance and
 * DeleteInstance guard the one instance with g_instanceLock.
 */
#include "Host/OLIXSvc/core/PellowHostManager.h"

#include "Host/OLIXSvc/core/OSInstaller.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Platform/KernelIoControl.h"
#include "Platform/LastError.h"
#include "Platform/LittleEndian.h"
#include "Platform/MessageQueue.h"
#include "Platform/Oem.h"
#include "Platform/PersistentStore.h"
#include "Platform/Power.h"
#include "Platform/Registry.h"
#include "Platform/SystemInfo.h"
#include "Platform/Utf16.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Serialises creation and deletion of g_instance only; the pointer GetInstance hands out is used
// after the lock is released.
std::mutex g_instanceLock;
CPellowHostManager* g_instance = nullptr;

constexpr char kReceiverKey[] = "SYSTEM\\RECEIVER";
constexpr char kBuildDate[] = "Nov 12 2014";
// Upper bound of a stored UTC-GPS offset that GetLastUTCGPSOffset accepts; anything above it reads
// back as 0.
constexpr uint32_t kMaxLeapSeconds = 255;

// One row of the model table: the model name and hardware code that ModelNameOf and HardwareCodeOf
// return for a product code.
struct ModelEntry {
    uint32_t productCode;
    const char* name;
    int32_t hardwareCode;
};
// Several codes share a hardware code (151, 161, 166 and 167 all give 319). Code 158 is named
// "UNKNOWN" like an absent code, but its hardware code 372 still tells it apart from the -1 of an
// absent one.
constexpr ModelEntry kModels[] = {
    {150, "Talvik-A1", 318}, {151, "Talvik-B1", 319},  {157, "Brevant-A", 396}, {158, "UNKNOWN", 372},
    {159, "Brevant-B", 395}, {161, "Talvik-B1x", 319}, {163, "Talvik-C1", 408}, {165, "Talvik-D1", 318},
    {166, "Talvik-E1", 319}, {167, "Talvik-E1x", 319},
};

// Linear search that returns the first row with the code, or nullptr when no row has it.
const ModelEntry* FindModel(uint32_t productCode)
{
    for (const auto& model : kModels)
        if (model.productCode == productCode)
            return &model;
    return nullptr;
}

// Factory item of each word of the factory table; 0 for the words that have none.
constexpr uint32_t kFactoryItemOfWord[CPellowHostManager::kFactoryWords] = {
    0, 45, 46, 47, 0, 0, 50, 51, 55, 53, 32, 64, 14, 65, 66, 67, 68, 69, 70, 71, 101, 72};
// Holds the same 19 items as the non-zero entries of kFactoryItemOfWord, so every mapped word is
// written. Words 0, 4 and 5 map to item 0, which is never read, so they keep their initial 0.
constexpr uint32_t kFactoryReadOrder[] = {45, 46, 47, 50, 51, 64, 55, 53, 72, 14, 65, 66, 67, 68, 69, 70, 71, 101, 32};
// Items whose word stays 0 when unread; every other word defaults to -1.
bool DefaultsToZero(uint32_t item)
{
    // Item 55 feeds word 8 and item 32 feeds word 10.
    return item == 55 || item == 32;
}

// Options for a handle that only writes, with MSGQUEUE_ALLOW_BROKEN set; depth and message size
// come from the caller.
plat::MsgQueueOptions WriteEnd(uint32_t depth, uint32_t size)
{
    plat::MsgQueueOptions options;
    options.flags = plat::MSGQUEUE_ALLOW_BROKEN;
    options.maxMessages = depth;
    options.maxMessageSize = size;
    options.readAccess = false;
    return options;
}

} // namespace

// N is either a product code, which is kept with its family, or one of the numbers 1, 2, 3, 5, 6
// or 7, which selects a fixed code. The board revision matters only for 157 and 159: revision 7 or
// above gives family 6, lower gives 2. For example, 157 at revision 8 gives {157, 6}, while 2
// gives {159, 2} at any revision. Every other number, including 4 and the table codes 165 to 167,
// gives {0, 0}.
ProductIdentity DetectProduct(uint32_t n, uint32_t boardRevision)
{
    const uint32_t brevantFamily = boardRevision >= 7 ? 6 : 2;
    switch (n) {
    case 150: case 151: case 161: return {n, 1};
    case 157: case 159: return {n, brevantFamily};
    case 158: return {n, 3};
    case 163: return {n, 4};
    case 1: return {161, 1};
    case 2: return {159, 2};
    case 3: return {158, 3};
    case 5: return {167, 5};
    case 6: return {159, 6};
    case 7: return {158, 7};
    default: return {};
    }
}

const char* ModelNameOf(uint32_t productCode)
{
    const ModelEntry* model = FindModel(productCode);
    return model ? model->name : "UNKNOWN";
}

int32_t HardwareCodeOf(uint32_t productCode)
{
    const ModelEntry* model = FindModel(productCode);
    return model ? model->hardwareCode : -1;
}

bool PlatformUsesPersistentStore()
{
    return plat::PersistentStoreInUse();
}

uint32_t GetBoardRevision()
{
    uint8_t record[plat::kBoardInfoSize];
    if (!plat::QueryBoardInfo(record, sizeof record))
        return 0;
    return plat::LoadLe<uint32_t>(record + 16);
}

// The constructor runs while the lock is held, so racing first callers still create the queue and
// read factory data only once.
CPellowHostManager* CPellowHostManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CPellowHostManager;
    return g_instance;
}

// With no instance this just leaves the pointer null; a later GetInstance builds a fresh instance
// and reads the factory data again.
void CPellowHostManager::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// The identity is computed here only; a board revision that changes afterwards is not seen by
// GetModelFamily or GetProductCode.
CPellowHostManager::CPellowHostManager()
{
    m_hEventQueue = plat::CreateMsgQueue(kServiceQueueName, WriteEnd(kServiceQueueDepth, sizeof(ServiceEventMessage)));
    ReadFactoryValues();
    m_Identity = DetectProduct(plat::ProductNumber(), GetBoardRevision());
}

CPellowHostManager::~CPellowHostManager()
{
    plat::CloseHandle(m_hEventQueue);
}

// For each item in read order, every word mapped to it is first set to its default and then
// overwritten only by a read that returns exactly 4 bytes, taken as little-endian. For example,
// item 45 fills word 1, and a read of 2 bytes leaves it at 0xFFFFFFFF.
void CPellowHostManager::ReadFactoryValues()
{
    for (uint32_t item : kFactoryReadOrder) {
        for (uint32_t word = 0; word < kFactoryWords; ++word) {
            if (kFactoryItemOfWord[word] != item)
                continue;
            uint8_t value[4];
            uint32_t returned = 0;
            m_FactoryValueTable[word] = DefaultsToZero(item) ? 0 : 0xFFFFFFFFu;
            if (plat::ReadFactoryItem(item, value, sizeof value, &returned) && returned == 4)
                m_FactoryValueTable[word] = plat::LoadLe<uint32_t>(value);
        }
    }
}

bool CPellowHostManager::RequestReceiverReset(bool clearState)
{
    const ServiceEventMessage message{VQM_EventRxReset, clearState ? VQM_RxResetHard : VQM_RxResetSoft};
    return plat::WriteMsgQueue(m_hEventQueue, &message, sizeof message, 0, 0);
}

// A null path becomes empty, and a path longer than 259 characters is cut. The last error is taken
// right after the install, before logging, and is logged in hex together with the result.
bool CPellowHostManager::UpgradeOS(const char* path)
{
    char copy[260] = {};
    std::strncpy(copy, path ? path : "", sizeof copy - 1);
    const bool installed = InstallOSUpdate(copy);
    const uint32_t error = plat::GetLastError();
    CReporter::LogNotice("UpgradeOS() - return %s (GLE = %08X)", installed ? "TRUE" : "FALSE", error);
    return installed;
}

// The exchange stores the new value before the checks. A repeat of the last value sends nothing,
// and a value above 3 is stored but not sent. After ResetLedPattern a call with 0 sends nothing,
// while 1 to 3 do; patterns 1 and 2 send the same code.
void CPellowHostManager::SetLedPattern(uint32_t pattern)
{
    if (m_LastLedPattern.exchange(pattern) == pattern || pattern > 3)
        return;
    static constexpr uint8_t kCodeOfPattern[] = {eLedIdle, eLedRunning, eLedRunning, eLedTracking};
    const LedRecord record = MakeLedRecord(kCodeOfPattern[pattern]);
    plat::Handle queue = plat::CreateMsgQueue("LedNotifications", WriteEnd(0, kLedRecordSize));
    (void)plat::WriteMsgQueue(queue, record.data(), kLedRecordSize, 0, 0);
}

// Packs the nine words little-endian into 36 bytes as the binary value "LKP". Returns the registry
// error of the create or of the write, so ERROR_SUCCESS means the value was stored.
uint32_t CPellowHostManager::SaveLastKnownPosition(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
                                                   uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9)
{
    plat::RegKey key;
    if (uint32_t error = key.Create(plat::HKEY_LOCAL_MACHINE, kReceiverKey); error != plat::ERROR_SUCCESS)
        return error;
    const uint32_t words[9] = {w1, w2, w3, w4, w5, w6, w7, w8, w9};
    uint8_t bytes[36];
    for (int w = 0; w < 9; ++w)
        plat::StoreLe<uint32_t>(bytes + 4 * w, words[w]);
    return key.SetValue("LKP", plat::REG_BINARY, bytes, sizeof bytes);
}

// Item 0 is read as UTF-16 little-endian into a zeroed buffer with room for one more character
// than the limit. The byte count returned is not used: the text ends at the first zero unit, or
// after 20 characters, and is converted to UTF-8.
std::string ReadSerialNumber()
{
    uint8_t wide[2 * (kSerialCharacters + 1)] = {};
    uint32_t returned = 0;
    if (!plat::ReadFactoryItem(0, wide, sizeof wide, &returned))
        return "??????????";
    std::u16string text; // stops at the terminator, or after the buffer's last character
    // Stopping i below 40 keeps wide[i + 1] inside the 42-byte buffer.
    for (size_t i = 0; i < 2 * kSerialCharacters && (wide[i] || wide[i + 1]); i += 2)
        text.push_back(static_cast<char16_t>(plat::LoadLe<uint16_t>(wide + i)));
    return plat::ToUtf8(text);
}

// The serial is filled only when the UTF-8 text is exactly 10 bytes, copied with its terminator;
// otherwise it is left empty. A failed read still yields the ten question marks.
void CPellowHostManager::GetDeviceSerial(char serial[11])
{
    const std::string narrow = ReadSerialNumber();
    serial[0] = '\0';
    if (narrow.size() == 10)
        std::memcpy(serial, narrow.c_str(), 11);
}

// The month name is compared against the table in order. A name that is not found leaves m at 13;
// day, 13 and year are still written and the result is 1, while a found month returns 0.
uint32_t CPellowHostManager::GetBuildDate(uint32_t* day, uint32_t* month, uint32_t* year)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char name[4] = {};
    int d = 0;
    int y = 0;
    (void)std::sscanf(kBuildDate, "%3s %d %d", name, &d, &y);
    uint32_t m = 1;
    while (m <= 12 && std::strcmp(kMonths[m - 1], name) != 0)
        ++m;
    *day = static_cast<uint32_t>(d);
    *month = m;
    *year = static_cast<uint32_t>(y);
    return m <= 12 ? 0 : 1;
}

uint32_t CPellowHostManager::GetServiceVersion(uint32_t* major, uint32_t* minor, uint32_t* build)
{
    *major = 4;
    *minor = 2;
    *build = 2;
    return 4;
}

// Each element is an atomic of its own, so a reader racing SetFirmwareDate can see parts of two
// different sets; the same holds for the version.
void CPellowHostManager::GetFirmwareDate(uint32_t* a, uint32_t* b, uint32_t* c)
{
    *a = m_FirmwareDate[0];
    *b = m_FirmwareDate[1];
    *c = m_FirmwareDate[2];
}

void CPellowHostManager::SetFirmwareDate(uint32_t a, uint32_t b, uint32_t c)
{
    m_FirmwareDate[0] = a;
    m_FirmwareDate[1] = b;
    m_FirmwareDate[2] = c;
}

void CPellowHostManager::GetFirmwareVersion(uint32_t* major, uint32_t* minor, uint32_t* build)
{
    *major = m_FirmwareVersion[0];
    *minor = m_FirmwareVersion[1];
    *build = m_FirmwareVersion[2];
}

void CPellowHostManager::SetFirmwareVersion(uint32_t major, uint32_t minor, uint32_t build)
{
    m_FirmwareVersion[0] = major;
    m_FirmwareVersion[1] = minor;
    m_FirmwareVersion[2] = build;
}

// An unknown or failed zone query leaves the bias at 0. Division truncates toward zero, so both
// parts keep the bias's sign: a bias of -330 gives -5 hours and -30 minutes.
void CPellowHostManager::GetTimeZoneOffset(int32_t* hours, int32_t* minutes)
{
    plat::TimeZoneInformation zone;
    int32_t bias = 0;
    switch (plat::GetTimeZoneInformation(zone)) {
    case plat::TIME_ZONE_ID_STANDARD: bias = zone.bias + zone.standardBias; break;
    case plat::TIME_ZONE_ID_DAYLIGHT: bias = zone.bias + zone.daylightBias; break;
    default: break;
    }
    *hours = bias / 60;
    *minutes = bias - 60 * *hours;
}

uint32_t CPellowHostManager::GetLastUTCGPSOffset()
{
    plat::RegKey key;
    std::vector<uint8_t> bytes;
    if (key.Create(plat::HKEY_LOCAL_MACHINE, kReceiverKey) != plat::ERROR_SUCCESS ||
        key.GetBinary("Last Known UTCGPS Offset", bytes, 4) != plat::ERROR_SUCCESS || bytes.size() != 4)
        return 0;
    float seconds;
    std::memcpy(&seconds, bytes.data(), 4);
    // Any program can write the value: only a plausible leap-second count is converted.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxLeapSeconds)
        return 0;
    return static_cast<uint32_t>(seconds);
}

uint32_t CPellowHostManager::SetLastUTCGPSOffset(uint32_t seconds)
{
    plat::RegKey key;
    if (uint32_t error = key.Create(plat::HKEY_LOCAL_MACHINE, kReceiverKey); error != plat::ERROR_SUCCESS)
        return error;
    const float value = static_cast<float>(seconds);
    return key.SetValue("Last Known UTCGPS Offset", plat::REG_BINARY, &value, sizeof value);
}

// An unreadable record gives revision 0 and therefore false.
bool CPellowHostManager::IsBoardRevisionInRange()
{
    const uint32_t revision = GetBoardRevision();
    return revision >= 3 && revision <= 6;
}

// Families 3, 4 and 7 and an undetected product (family 0) are not host-mode models.
bool CPellowHostManager::IsHostModeModel()
{
    const uint32_t family = GetModelFamily();
    return family == 1 || family == 2 || family == 5 || family == 6;
}

// Defaults are written first, so a failed query returns 0 with zeros, chargeState 3 and
// batteryPresent 0. The voltage is scaled by 0.0001 (8000 becomes 0.8), the AC line is 1.5 when
// online, and an unknown life reads as 50.
uint32_t CPellowHostManager::GetPowerStatus(float* voltage, float* acLine, float* current, float* life,
                                            float* temperature, float* reserved, uint32_t* chargeState,
                                            uint32_t* batteryPresent)
{
    *voltage = *acLine = *current = *life = *temperature = *reserved = 0.0f;
    *chargeState = 3;
    *batteryPresent = 0;
    plat::SystemPowerStatus status;
    if (!plat::GetSystemPowerStatusEx2(status))
        return 0;
    *voltage = static_cast<float>(status.batteryVoltage * 0.001 * 0.1);
    *acLine = status.acLineStatus == plat::AC_LINE_ONLINE ? 15.0f * 0.1f : 0.0f;
    *current = static_cast<float>(status.batteryCurrent);
    *life = status.batteryLifePercent == plat::BATTERY_PERCENTAGE_UNKNOWN ? 50.0f
                                                                          : static_cast<float>(status.batteryLifePercent);
    *temperature = static_cast<float>(status.batteryTemperature * 0.1);
    // An unknown or absent battery still returns 1, with the measured values but batteryPresent 0
    // and chargeState 3. Otherwise the charge state is 1 while charging, 2 on AC and 0 on battery.
    if (status.batteryFlag == plat::BATTERY_FLAG_UNKNOWN || (status.batteryFlag & plat::BATTERY_FLAG_NO_BATTERY))
        return 1;
    *batteryPresent = 1;
    if (status.batteryFlag & plat::BATTERY_FLAG_CHARGING)
        *chargeState = 1;
    else
        *chargeState = status.acLineStatus == plat::AC_LINE_ONLINE ? 2 : 0;
    return 1;
}

// Copies at most length bytes, so the text is terminated only when length exceeds the name's
// length. The result is always 1.
uint32_t CPellowHostManager::GetModelName(char* buffer, uint32_t length)
{
    std::strncpy(buffer, ModelNameOf(m_Identity.productCode), length);
    return 1;
}
