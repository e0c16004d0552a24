#pragma once
// A module played by a test on the module port's serial line ("IUA2:"): every command the service
// writes is recorded, and answered as the virtual module's responder answers it unless the test's
// hook gives other frames (or none). The test can also send frames of its own.
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModuleResponder.h"
#include "Devices/VirtualSerialLine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace controltest {

using Frame = std::vector<uint8_t>;

class ScriptedModule {
public:
    // The frames to answer a command with, or nothing for the responder's own answer.
    using Hook = std::function<std::optional<std::vector<Frame>>(const devices::ModuleFrame& command)>;

    ScriptedModule();
    ~ScriptedModule();
    ScriptedModule(const ScriptedModule&) = delete;
    ScriptedModule& operator=(const ScriptedModule&) = delete;

    void SetHook(Hook hook);
    // Writes the bytes at the module line's rate.
    void Send(const Frame& bytes);
    // The commands read so far, in order.
    std::vector<devices::ModuleFrame> Commands();
    std::vector<uint8_t> CommandIds();

private:
    void Listen();
    void Drain();

    std::shared_ptr<devices::VirtualSerialLine> m_line;
    std::mutex m_lock;
    Hook m_hook;
    devices::ModuleResponder m_responder;
    std::vector<uint8_t> m_unread;
    std::vector<devices::ModuleFrame> m_commands;
    std::atomic<bool> m_stop{false};
    std::thread m_listener;
};

} // namespace controltest
