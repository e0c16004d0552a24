#pragma once
// Interim: the least NMEA output handler that the receiver control relies on (the epoch's fix and
// the per-epoch flag) until the full NMEA output handler is built; it sends no sentences.
#include <cstdint>

class CCommInterface;
class CFileManager;
class COLIXPacketBase;
class CZEMPPacket;
class CReceiverState;
class CZEMPOutputHandler;
class CPositionFixPacket;

class CNMEAOutputHandler {
public:
    CNMEAOutputHandler(CCommInterface* comm, CFileManager* files);
    ~CNMEAOutputHandler();
    CNMEAOutputHandler(const CNMEAOutputHandler&) = delete;
    CNMEAOutputHandler& operator=(const CNMEAOutputHandler&) = delete;

    void HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* state, CZEMPOutputHandler* zemp);
    uint32_t HandleZEMPPacket(CZEMPPacket* request, CReceiverState* state);
    uint32_t OutputEpoch(CReceiverState* state, CZEMPOutputHandler* zemp);
    // The epoch's fix; the caller keeps the reference, the handler only reads it.
    void SetCurrentFix(CPositionFixPacket* fix) { m_currentFix = fix; }
    void ClearEpochFlag() { m_epochFlag = 0; }

    CPositionFixPacket* CurrentFix() const { return m_currentFix; }
    uint8_t EpochFlag() const { return m_epochFlag; }

private:
    CPositionFixPacket* m_currentFix = nullptr;
    uint8_t m_epochFlag = 0;
};
