#pragma once
// A port over a serial stream driver of the platform, with a read thread that moves received bytes
// into a fixed ring and a write thread that sends queued blocks in order. Also used on its own by
// the module boot links and the sensor hosts.
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/comms/ReceiveRing.h"
#include "Host/OLIXSvc/comms/WriteList.h"
#include "Platform/Device.h"
#include "Platform/Handle.h"
#include "Platform/SerialComm.h"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>

class CSerialHandler : public CPort {
public:
    static constexpr uint32_t kQueueSize = 5120;
    static constexpr uint32_t kPurgeAll = plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR |
                                          plat::PURGE_RXCLEAR;

    CSerialHandler();
    ~CSerialHandler() override;
    CSerialHandler(const CSerialHandler&) = delete;
    CSerialHandler& operator=(const CSerialHandler&) = delete;

    // Opens "<prefix><n>:" (n up to 9) or "$device\<prefix><n>" (prefix "COM" when null) with the
    // given DCB codes. True when open; an open port stays as it is.
    bool Open(uint8_t portNumber, uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits,
              const char* prefix);
    // Applies new line settings; also used on an open port to change its speed.
    bool Configure(uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits);

    int32_t WaitForData(uint32_t timeoutMs) override;
    int32_t GetRxCount() override;
    bool Read(uint8_t* buffer, uint32_t count) override;
    bool Close() override;
    // Empties the ring and the line's input. The output is left whole, queued blocks and the one
    // under way: a frame cut short would take the client's next frame with it.
    bool Purge(uint32_t flags) override;
    void DropQueuedOutput() override;
    bool Write(const uint8_t* data, uint32_t count) override;
    bool WriteShared(const uint8_t* data, uint32_t count) override;
    bool WriteAnswer(const uint8_t* data, uint32_t count) override;
    bool TakesRequests() override { return m_writeList.TakesRequests(); }
    bool IsOpen() override { return m_open; }
    bool SetPortMonitor(CPortMonitor* monitor) override;

    // The manual-reset event that is set while received bytes wait; owners may wait on it directly.
    const plat::Handle& GetRxEvent() const { return m_dataEvent; }
    const std::string& DeviceName() const { return m_deviceName; }
    bool SetReadThreadPriority(int priority);

    // Builds the device name of a port number and prefix.
    static std::string MakeDeviceName(uint8_t portNumber, const char* prefix);

private:
    static uint32_t ReadThreadEntry(void* self);
    static uint32_t WriteThreadEntry(void* self);
    void ReadThread();
    // Moves what the line holds into the ring, as far as the ring has room.
    void TakeFromLine();
    // Reads and clears the line's errors and reports a break among them; false when unreadable.
    bool ReadLineState(plat::COMSTAT* status);
    void WriteThread();
    void DrainWriteList();
    // Queues the block for the write thread; false when the write list refuses it.
    bool Queue(const uint8_t* data, uint32_t count, OutputClass output);
    // False with the last error of the thread that could not start.
    bool StartThreads();
    void StopThreads();
    void JoinThread(plat::Handle& thread, const char* name, void (CSerialHandler::*ask)());
    void AskReadStop();
    void AskWriteStop();

    std::atomic<CPortMonitor*> m_monitor{nullptr};
    std::unique_ptr<plat::Device> m_device;
    uint8_t m_portNumber = 0;
    std::string m_deviceName;
    uint32_t m_baudRate = 0;
    uint8_t m_dataBits = 0, m_parity = 0, m_stopBits = 0;
    plat::COMMTIMEOUTS m_savedTimeouts;
    std::atomic<bool> m_open{false};

    plat::Handle m_dataEvent;
    CReceiveRing m_ring;
    plat::Handle m_readThread;
    std::atomic<bool> m_readStop{false};
    std::atomic<bool> m_lineError{false};

    plat::Handle m_writeThread;
    plat::Handle m_writeStopEvent;
    std::atomic<bool> m_writeAbort{false}; // the stop no longer waits for the line
    plat::Handle m_writeEvent;
    CWriteList m_writeList;

    // Writers share it; Close takes it alone, so a close never overlaps a write.
    std::shared_mutex m_lifeLock;
};
