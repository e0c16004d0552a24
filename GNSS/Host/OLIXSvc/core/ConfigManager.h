#pragma once
// The service's settings from "\Windows\OLIXData\Config.txt": read once when the singleton is made,
// dumped to the log, then only read (from any thread, without a lock).
#include "Host/OLIXSvc/core/ConfigFile.h"

class CConfigManager : public CConfigFile {
public:
    // Made on first use (which reads the file); DeleteInstance is for the service's de-initialisation.
    static CConfigManager* GetInstance();
    static void DeleteInstance();

    CConfigStringItem m_RxStateDir;
    CConfigStringItem m_DatFileDir;
    CConfigStringItem m_LogFileDir;
    CConfigBoolItem m_WriteDatRec11;
    CConfigBoolItem m_WriteDatRec17;
    CConfigBoolItem m_WriteDatRec27;
    CConfigBoolItem m_WriteDatRec29;
    CConfigBoolItem m_WriteDatRec98;
    CConfigBoolItem m_WriteDatRawRange;
    CConfigBoolItem m_AutoLogDatFile;
    CConfigBoolItem m_CommZEMPExtended;
    CConfigUIntItem m_DiagEnable;
    CConfigUIntItem m_BrackelDiagLevel;
    CConfigUIntItem m_BrackelDiagMask;
    CConfigUIntItem m_OLIXMeasRate;
    CConfigBoolItem m_LogFileEnable;
    CConfigBoolItem m_SBASPlusEnable;
    CConfigBoolItem m_SBASRangingEnable;
    CConfigUIntItem m_GLONASSRTCM23Datum;
    CConfigBoolItem m_APCEnable;
    CConfigBoolItem m_SensorUseGyro;
    CConfigBoolItem m_SensorLaserComp;
    CConfigIntItem m_SensorLockCalTemp;
    CConfigBoolItem m_BeidouSBASEnable;
    CConfigUIntItem m_ErrorLogMaxKB;
    CConfigUIntItem m_TransferMaxBytes; // the most the PC transfer folder may hold

    static constexpr const char* kBaseFolder = "\\Windows\\OLIXData\\";

private:
    CConfigManager();
};
