#pragma once
// A pseudo-terminal pair in raw mode (no echo, no line editing, bytes unchanged). The host side is
// the master; the slave is what an outside program opens. The pair keeps its own slave open, so the
// master neither fails nor loses its buffer while no outside program is attached.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace plat {

class PseudoTerminal {
public:
    static std::unique_ptr<PseudoTerminal> Open();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // Makes `link` (replaced when it exists) a symbolic link to the slave.
    bool LinkSlave(const std::filesystem::path& link) const;

    // Non-blocking: the count moved, 0 when nothing can move now, -1 on failure.
    int32_t Read(void* buffer, uint32_t size);
    int32_t Write(const void* data, uint32_t size);
    int MasterDescriptor() const { return m_master; }

private:
    PseudoTerminal(int master, int slave, std::string slavePath);
    int m_master;
    int m_slave;
    std::string m_slavePath;
};

} // namespace plat
