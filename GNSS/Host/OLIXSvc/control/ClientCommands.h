#pragma once
// The ZEMP requests by which a client changes the module or the receiver: each edits the stored
// configuration packets and sends them to the module, or acts on the receiver, before the output
// handlers and the break manager answer the request. One row of a table per command says what must
// be stored for it, what the module is asked for and what is logged when that is missing, and which
// handler carries it out; so each command can be driven alone, without the manager's thread.
#include "Host/OLIXSvc/comms/ZEMPRequestFields.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"

#include <cstdint>
#include <functional>

class CAntennaConfigPacket;
class CCommInterface;
class CConfigPacket;
class CCorrectionSink;
class CDatLogger;
class CDGPSConfigPacket;
class CFeatureConfigPacket;
class COLIXOutputHandler;
class CPositionFixManager;
class CReceiverState;
class CRefusalLog;
class CZEMPPacket;

class CClientCommands {
public:
    // `forwarder`, `fixes` and `clientDatLog` may be null; `resetReceiver` resets the module and
    // the receiver (true clears the stored state).
    CClientCommands(CReceiverState& state, COLIXOutputHandler& sender, CCommInterface& comm, CRefusalLog& refusals,
        CCorrectionSink* forwarder, CPositionFixManager* fixes, CDatLogger* clientDatLog,
        std::function<void(bool clearState)> resetReceiver);

    // Carries out the request when it is a client command; sets its handled flag when it did.
    void CarryOut(CZEMPPacket& request);
    // Closes the client's ".dat" recording when one is open.
    void CloseClientDatLog();

private:
    // The stored packets a command may edit; null when not stored.
    struct Stored {
        CConfigPacket* config;
        CDGPSConfigPacket* dgps;
        CFeatureConfigPacket* features;
        CAntennaConfigPacket* antenna;
    };
    // What the module is asked for when a command's packet is missing.
    struct ModuleAsk {
        enum Kind : uint8_t { eNone, eConfig, eDgpsConfig, eRequest } kind;
        uint32_t value; // the reason of a configuration request, or the id of a plain request
    };
    static constexpr ModuleAsk AskConfig(uint32_t reason) { return {ModuleAsk::eConfig, reason}; }
    static constexpr ModuleAsk AskDgpsConfig(uint32_t reason) { return {ModuleAsk::eDgpsConfig, reason}; }
    static constexpr ModuleAsk AskFor(uint32_t request) { return {ModuleAsk::eRequest, request}; }
    // True when the command was carried out.
    using Handler = bool (CClientCommands::*)(const CZEMPPacket& request, const Stored& stored);
    using C = CClientCommands; // keeps each row of the table on one line
    // One client command. A packet it needs that is missing logs its line (when it has one) and
    // asks the module, and leaves the request to the handlers after this one (and, unanswered, to
    // the 0x13 echo).
    struct Row {
        enum Needs : uint8_t { eNothing = 0, eConfig = 1, eFeatures = 2, eAntenna = 4, eDgps = 8 };
        uint32_t id;
        uint8_t needs;
        ModuleAsk asks[2];
        const char* missingLine; // logged as an error, or null
        Handler handler;
    };
    static const Row kRows[];

    Stored StoredPackets() const;
    void Ask(const ModuleAsk& ask);

    // Handlers, one per row.
    bool HardReset(const CZEMPPacket& request, const Stored& stored);
    bool SoftReset(const CZEMPPacket& request, const Stored& stored);
    bool RequestVersion(const CZEMPPacket& request, const Stored& stored);
    bool SetPositionMode(const CZEMPPacket& request, const Stored& stored);
    bool RequestHealth(const CZEMPPacket& request, const Stored& stored);
    bool SetOperatingParameters(const CZEMPPacket& request, const Stored& stored);
    bool RequestMissingHealth(const CZEMPPacket& request, const Stored& stored);
    bool CarryOutItem(const CZEMPPacket& request, const Stored& stored);
    bool SetDGPSMode(const CZEMPPacket& request, const Stored& stored);
    bool Accept(const CZEMPPacket& request, const Stored& stored);
    bool SetClientPortSettings(const CZEMPPacket& request, const Stored& stored);
    bool QueueWrappedCorrections(const CZEMPPacket& request, const Stored& stored);
    bool SetModuleReports(const CZEMPPacket& request, const Stored& stored);
    // Handlers of commands that act only in their set form, reached through OnSetForm.
    bool SetOptions(const ZEMPByteValues& bytes, const Stored& stored);
    bool SetDynamics(const ZEMPByteValues& bytes, const Stored& stored);
    bool SetCorrectionAgeLimit(const ZEMPWordValues& words, const Stored& stored);
    bool SetSmartSetting(const ZEMPLongValue& value, const Stored& stored);
    bool SwitchFeatures(const ZEMPFeatureSwitches& fields, const Stored& stored);
    bool SetAntennaValue(const ZEMPWordAndBytes& value, const Stored& stored);
    bool SetSatelliteMasks(const ZEMPSVMaskRequest& masks, const Stored& stored);
    bool HandleZEMP7C00(const ZEMPByteValues& bytes, const Stored& stored);
    bool SetDGPSConfiguration(const ZEMPDGPSConfig& fields, const Stored& stored);
    bool SelectSbas(const ZEMPSVList& list, const Stored& stored);
    bool ApplyConfigSwitches(const ZEMPConfigReport& switches, const Stored& stored);

    // Runs `apply` on the fields of a set-form request; a query or another layout is not handled.
    template <auto apply>
    bool OnSetForm(const CZEMPPacket& request, const Stored& stored);
    // Declared only, for its type: the fields a set-form handler takes.
    template <class Fields>
    static Fields FieldsOf(bool (CClientCommands::*)(const Fields&, const Stored&));

    // Steps the handlers share.
    void SwitchParameterSet(uint32_t port, uint8_t value);
    void LogConfiguration(const char* title, const ConfigRecord& record) const;
    void SwitchClientDatLog(uint32_t port, const ZEMPItemRequest& item);
    // False when the port is out of the client's reach or a setting is out of range (nothing changes).
    bool ApplyPortSettings(const CZEMPPacket& request, const ZEMPPortConfig& fields);
    // Send the edited configuration once the module's rules have checked it.
    void SendCheckedConfig(CConfigPacket& config, uint32_t reason, uint8_t form);
    void SendCheckedDgpsConfig(const Stored& stored, uint32_t reason);
    uint32_t ModulePort() const;

    CReceiverState& m_state;
    COLIXOutputHandler& m_sender;
    CCommInterface& m_comm;
    CRefusalLog& m_refusals;
    CCorrectionSink* m_forwarder;
    CPositionFixManager* m_fixes;
    CDatLogger* m_clientDatLog;
    std::function<void(bool clearState)> m_resetReceiver;
};
