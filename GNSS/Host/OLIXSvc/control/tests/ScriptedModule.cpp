/*
 * Plays the module end of a virtual serial line registered as "IUA2:". A listener thread waits for
 * received characters, splits them into module frames, records each command and answers it with
 * the hook's frames or else the responder's. m_lock guards the hook, the unread bytes and the
 * command record, and Send takes it too, so Drain gathers answers under the lock and writes them
 * only after releasing it. The destructor stops the listener by raising m_stop and clearing the
 * event mask before joining.
 */
#include "ScriptedModule.h"

#include "Platform/SerialComm.h"

#include <chrono>

namespace controltest {

ScriptedModule::ScriptedModule() : m_line(devices::VirtualSerialLine::Create())
{
    m_line->RegisterAs("IUA2:");
    // Started last, once the line is registered, because Listen uses m_line at once.
    m_listener = std::thread(&ScriptedModule::Listen, this);
}

ScriptedModule::~ScriptedModule()
{
    m_stop = true;
    (void)plat::SetCommMask(&m_line->FarEnd(), 0); // ends the listener's event wait
    m_listener.join();
}

void ScriptedModule::SetHook(Hook hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_hook = std::move(hook);
}

void ScriptedModule::Send(const Frame& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The lock is held through the pacing sleep below, so other senders and Drain's bookkeeping
    // wait; a 100-byte frame holds it for 100*11*1000000/230400 = 4774 microseconds.
    size_t written = 0;
    while (written < bytes.size()) {
        const int32_t n = m_line->FarEnd().Write(bytes.data() + written, static_cast<uint32_t>(bytes.size() - written));
        // A write of zero or less gives up with the rest unsent and skips the pacing delay.
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
    // A real module's line carries 230400 bits a second, eleven bits a byte; frames arriving
    // faster than that would test a receiver no module can load so.
    std::this_thread::sleep_for(std::chrono::microseconds(bytes.size() * 11 * 1000000 / 230400));
}

std::vector<devices::ModuleFrame> ScriptedModule::Commands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

std::vector<uint8_t> ScriptedModule::CommandIds()
{
    std::vector<uint8_t> ids;
    for (const devices::ModuleFrame& command : Commands())
        ids.push_back(command.id);
    return ids;
}

void ScriptedModule::Listen()
{
    // The mask is set again on every pass, and Drain runs before the wait so bytes that arrived
    // before then are read rather than waited for; the loop ends when m_stop is set or setting the
    // mask fails.
    while (!m_stop && plat::SetCommMask(&m_line->FarEnd(), plat::EV_RXCHAR)) {
        Drain();
        uint32_t events = 0;
        (void)plat::WaitCommEvent(&m_line->FarEnd(), &events);
    }
}

void ScriptedModule::Drain()
{
    uint8_t buffer[512];
    for (;;) {
        const int32_t n = m_line->FarEnd().Read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        // Answers are sent only after the guard below is released, because Send locks the same
        // non-recursive mutex; for the same reason a hook runs under the lock and must not call
        // SetHook, Send or Commands.
        std::vector<Frame> answers;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_unread.insert(m_unread.end(), buffer, buffer + n);
            size_t consumed = 0;
            // consumed counts the bytes of whole frames; the tail of a frame split across reads
            // stays in m_unread for the next read.
            for (const Frame& frame : devices::SplitModuleFrames(m_unread, &consumed)) {
                const std::optional<devices::ModuleFrame> command = devices::ReadModuleFrame(frame);
                // Frames that do not decode are neither recorded nor answered.
                if (!command)
                    continue;
                m_commands.push_back(*command);
                std::optional<std::vector<Frame>> own = m_hook ? m_hook(*command) : std::nullopt;
                // A hook's empty list leaves the command unanswered; nullopt falls through to the
                // responder.
                if (own) {
                    answers.insert(answers.end(), own->begin(), own->end());
                    continue;
                }
                for (devices::ModuleResponder::Reply& reply : m_responder.Take(frame))
                    answers.push_back(std::move(reply.frame));
            }
            m_unread.erase(m_unread.begin(), m_unread.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
        for (const Frame& answer : answers)
            Send(answer);
    }
}

} // namespace controltest
