/*
 * Builds the receiver-information texts and writes them under SYSTEM\RECEIVER together with fixed
 * capability values. PublishReceiverInfo gathers the service version, build date, product code and
 * serial number. It turns the version into text through string-table entry 132 and the date
 * through FormatDate, then writes each value on its own. Product 158 publishes nothing.
 */
#include "Host/OLIXSvc/core/ReceiverInfo.h"

#include "Host/OLIXSvc/core/MessageFormat.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/ServiceModule.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Platform/Registry.h"

#include <chrono>

namespace {

constexpr char kUnknownDate[] = "?? ??? ????";
constexpr uint32_t kVersionStringId = 132;
constexpr uint32_t kChannels = 142;

struct StringEntry {
    uint32_t id;
    const char* text;
};
// The texts use numbered inserts; in entry 132 the second insert is padded to two digits, so 4, 2,
// 2 gives "v4.02.2".
constexpr StringEntry kStringTable[] = {
    {129, "Disabled"},
    {130, "Initialising..."},
    {131, "Tracking: GPS %1!u!, GLN %2!u!, SBAS %3!u!"},
    {132, "v%1!d!.%2!02d!.%3!d!"},
};

// 150 gives "T", and 151 and 161 give "H". Every other code writes an empty name.
const char* NameOfProduct(uint32_t productCode)
{
    switch (productCode) {
    case 150: return "T";
    case 151: case 161: return "H";
    default: return "";
    }
}

} // namespace

// Without the module handle even a known id gives an empty string.
std::string FormatResourceString(uint32_t id, const uint32_t* inserts, size_t insertCount)
{
    if (!ServiceModuleHandle())
        return {};
    for (const auto& entry : kStringTable)
        if (entry.id == id)
            return FormatMessageText(entry.text, inserts, insertCount, 259);
    return {};
}

// The range check rejects obvious misfits; date.ok() then rejects days the month lacks, such as
// month 2 with day 30.
std::string FormatDate(uint32_t year, uint32_t month, uint32_t day)
{
    static constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    if (year >= 2101 || month < 1 || month > 12 || day < 1 || day > 31)
        return kUnknownDate;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (!date.ok())
        return kUnknownDate;
    // c_encoding counts from Sunday as 0, which matches the order of kDays.
    const std::chrono::weekday weekday{std::chrono::sys_days(date)};
    return std::string(kDays[weekday.c_encoding()]) + ", " + kMonths[month - 1] + " " + std::to_string(day) + ", " +
           std::to_string(year);
}

void CPellowHostManager::PublishReceiverInfo()
{
    uint32_t version[3];
    uint32_t day = 0;
    uint32_t month = 0;
    uint32_t year = 0;
    GetServiceVersion(&version[0], &version[1], &version[2]);
    GetBuildDate(&day, &month, &year);
    const uint32_t product = GetProductCode();
    // Returns before the registry is opened, so nothing is written for this product.
    if (product == 158)
        return;

    const std::string firmwareVersion = FormatResourceString(kVersionStringId, version, 3);
    // The year is cut to 16 bits before the 1900 check, and month and day to 8 bits before
    // FormatDate sees them.
    const uint16_t year16 = static_cast<uint16_t>(year);
    const std::string firmwareDate =
        year16 < 1900 ? kUnknownDate : FormatDate(year16, static_cast<uint8_t>(month), static_cast<uint8_t>(day));
    const std::string serialText = ReadSerialNumber();

    plat::RegKey key;
    // If the key cannot be opened or created, no value is written.
    if (key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") != plat::ERROR_SUCCESS)
        return;
    // Write failures are ignored: each value stands on its own.
    (void)key.SetString("Name", NameOfProduct(product));
    (void)key.SetString("Firmware", firmwareVersion + ", " + firmwareDate);
    (void)key.SetString("Hardware", "N/A");
    (void)key.SetString("Boot", "N/A");
    (void)key.SetDword("ID", product);
    (void)key.SetString("SN", serialText);
    (void)key.SetString("FirmwareDate", firmwareDate);
    (void)key.SetString("FirmwareVersion", firmwareVersion);
    (void)key.SetString("NumChannels", std::to_string(kChannels));
    (void)key.SetString("FreqBands", "L1/L2/G1/G2");
    (void)key.SetString("Constellations", "GPS + GLONASS");
    (void)key.SetString("GPS", "L1/L2");
    (void)key.SetString("GLN", "G1/G2");
    (void)key.SetString("GAL", "E1");
    (void)key.SetString("BDS", CConfigManager::GetInstance()->m_BeidouSBASEnable.Value() ? "B1/SBAS" : "B1");
    (void)key.SetString("QZSS", "L1/L1-SAIF/L2");
    (void)key.SetDword("WAAS", 1);
    (void)key.SetDword("MSAS", 1);
    (void)key.SetDword("EGNOS", 1);
    (void)key.SetDword("GAGAN", 1);
    (void)key.SetDword("SDCM", 0);
}
