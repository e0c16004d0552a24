/*
 * Builds the one service-wide settings object: its items with their defaults, registered in the
 * order the dump lists them, then read from Config.txt in the base folder. One mutex serialises
 * creation and deletion of the instance, and the constructor reads the file. So the first caller
 * of GetInstance holds the lock while the file is read, and other early callers wait until the
 * object is loaded.
 */
#include "Host/OLIXSvc/core/ConfigManager.h"

#include <mutex>
#include <string>

namespace {
std::mutex g_instanceLock;

// Joins a name to the base folder: "RxState" gives "\Windows\OLIXData\RxState".
std::string InBaseFolder(const char* name)
{
    std::string folder(CConfigManager::kBaseFolder);
    folder.append(name);
    return folder;
}

CConfigManager* g_instance = nullptr;
} // namespace

CConfigManager* CConfigManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CConfigManager;
    return g_instance;
}

// After this, the next GetInstance builds a new instance and reads the file again; pointers from
// earlier calls must not be used once it has run.
void CConfigManager::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// The base constructor runs first: it registers CONFIG_VERSION as item 0 and creates the base
// folder. TRANSFER_MAX_BYTES defaults to 64 << 20 = 67108864 bytes, and SENSOR_LOCK_CAL_TEMP
// defaults to -21, below the -20 its description gives as off.
CConfigManager::CConfigManager()
    : CConfigFile(kBaseFolder, "Config.txt", "2.15"),
      m_RxStateDir("RX_STATE_DIR", "Receiver state path", InBaseFolder("RxState")),
      m_DatFileDir("DAT_FILE_DIR", "Dat file path", InBaseFolder("Dat")),
      m_LogFileDir("LOG_FILE_DIR", "Log file path", InBaseFolder("Log")),
      m_WriteDatRec11("WRITE_DAT_REC11", "Dat record 11 (position) switch", false),
      m_WriteDatRec17("WRITE_DAT_REC17", "Dat record 17 (observation) switch", false),
      m_WriteDatRec27("WRITE_DAT_REC27", "Dat record 27 (observation) switch", true),
      m_WriteDatRec29("WRITE_DAT_REC29", "Dat record 29 (position) switch", true),
      m_WriteDatRec98("WRITE_DAT_REC98", "Dat record 98 (raw corrs) switch", true),
      m_WriteDatRawRange("WRITE_DAT_RAW_RANGE", "Store raw range in DAT obs records", false),
      m_AutoLogDatFile("AUTO_LOG_DAT_FILE", "Auto log dat file data", false),
      m_CommZEMPExtended("COMM_ZEMP_EXTENDED", "Extended ZEMP switch", true),
      m_DiagEnable("DIAG_ENABLE", "Enable diagnostics logging (0=off(def),1=OLIX,2=Sensor,3=Diag)", 0),
      m_BrackelDiagLevel("BRACKEL_DIAG_LEVEL", "Brackel Diag Level (def=0)", 0),
      m_BrackelDiagMask("BRACKEL_DIAG_MASK", "Brackel Diag Mask (0=off, app+brackel(def), see debug.h", 0x1000800),
      m_OLIXMeasRate("OLIX_MEAS_RATE", "OLIX Meas Rate Hz (def=1)", 1),
      m_LogFileEnable("LOG_FILE_ENABLE", "Log file switch", false),
      m_SBASPlusEnable("SBAS_PLUS_ENABLE", "SBAS plus (def=0)", false),
      m_SBASRangingEnable("SBAS_RANGING_ENABLE", "SBAS ranging (def=0)", false),
      m_GLONASSRTCM23Datum("GLONASS_RTCM23_DATUM", "GLONASS RTCM23 Datum Type (0=PZ90 (default), 1=PZ90.02)", 0),
      m_APCEnable("APC_ENABLE", "Antenna Phase Correction (def=1)", true),
      m_SensorUseGyro("SENSOR_USE_GYRO", "Sensor calibration engine use gyro in fusion (def=true)", true),
      m_SensorLaserComp("SENSOR_LASER_COMP", "Sensor calibration compensation for Rangefinder (def=true)", true),
      m_SensorLockCalTemp("SENSOR_LOCK_CAL_TEMP",
                          "Sensor lock in a calibration for a particular temperature (<-20 or >50=off)", -21),
      m_BeidouSBASEnable("BEIDOU_SBAS_ENABLE", "BEIDOU SBAS support (def=1)", true),
      m_ErrorLogMaxKB("ERROR_LOG_MAX_KB", "ErrorLog.txt size limit in KiB, then ErrorLog.old.txt (def=256)", 256),
      m_TransferMaxBytes("TRANSFER_MAX_BYTES", "PC transfer folder size limit in bytes (def=64 MB)", 64u << 20)
{
    // Registers 26 settings after CONFIG_VERSION, which makes 27 items against the table's 50. The
    // order here is the order of the dump.
    for (CConfigItem* item : std::initializer_list<CConfigItem*>{
             &m_RxStateDir, &m_DatFileDir, &m_LogFileDir, &m_WriteDatRec11, &m_WriteDatRec17,
             &m_WriteDatRec27, &m_WriteDatRec29, &m_WriteDatRec98, &m_WriteDatRawRange,
             &m_AutoLogDatFile, &m_CommZEMPExtended, &m_DiagEnable, &m_BrackelDiagLevel,
             &m_BrackelDiagMask, &m_OLIXMeasRate, &m_LogFileEnable, &m_SBASPlusEnable,
             &m_SBASRangingEnable, &m_GLONASSRTCM23Datum, &m_APCEnable, &m_SensorUseGyro,
             &m_SensorLaserComp, &m_SensorLockCalTemp, &m_BeidouSBASEnable, &m_ErrorLogMaxKB,
             &m_TransferMaxBytes})
        Register(*item);
    // Runs last, once every item is registered, so each key in the file finds its item. Keys the
    // file lacks, or a file that can't be read, leave the defaults above; the result is ignored.
    Load();
}
