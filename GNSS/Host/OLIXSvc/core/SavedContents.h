#pragma once
// What an options file was last given to hold, so that saving the same contents again writes
// nothing: a client repeating a set form must not have the file replaced each time. Not locked:
// its owner guards it.
#include <cstdint>
#include <optional>
#include <vector>

class CSavedContents {
public:
    // Whether `data` differs from the contents last kept (true while none are).
    bool Differs(const uint8_t* data, uint32_t length) const;
    // Notes `data` as the file's contents.
    void Keep(const uint8_t* data, uint32_t length);

private:
    std::optional<std::vector<uint8_t>> m_contents;
};
