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
    // Makes `link` a symbolic link to the slave, replacing whatever entry had that name in one step
    // (a link left by a pair that is gone names a terminal number the kernel may have given to
    // another program). The link goes with the pair, unless something else has taken its name since.
    bool LinkSlave(const std::filesystem::path& link);

    // Non-blocking: the count moved, 0 when nothing can move now, -1 on failure.
    int32_t Read(void* buffer, uint32_t size);
    int32_t Write(const void* data, uint32_t size);
    // The bytes written to the master that no reader of the slave has taken yet. Exact while they fit
    // the slave's line buffer (4095 bytes) and the kernel has had a moment to move the latest write.
    uint32_t UnreadBySlave() const;
    // Whether every byte written to the master has been read from the slave, none still on its way.
    bool SlaveDrained() const;
    // Discards those bytes, as if a reader had taken them.
    void DropUnreadBySlave();
    int MasterDescriptor() const { return m_master; }
    // The pair's own hold on its slave, which a count of the slave's holders leaves out.
    int SlaveDescriptor() const { return m_slave; }

private:
    PseudoTerminal(int master, int slave, std::string slavePath);
    int m_master;
    int m_slave;
    std::string m_slavePath;
    std::filesystem::path m_link;
};

} // namespace plat
