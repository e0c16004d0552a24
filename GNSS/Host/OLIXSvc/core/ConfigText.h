#pragma once
// The reader's view of a configuration file: blank-separated tokens, "=" as a token of its own
// (with or without blanks around it), numbers read as far as their digits go, and the rest of a
// line for quoted values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CConfigText {
public:
    explicit CConfigText(std::string_view text) : m_text(text) {}

    // The next token, or false at the end of the text.
    bool NextToken(std::string& token);
    // Moves past the end of the current line.
    void SkipLine();
    // The text from here to the line end (CR and LF excluded), moving past the line end; false, and
    // nothing taken, when it is longer than `maxLength` characters.
    bool ReadRestOfLine(std::string& line, size_t maxLength);
    // A decimal number after optional blanks: an optional sign, then at least one digit. False when
    // none is there or the value does not fit.
    bool ReadSigned(int32_t& value);
    // As ReadSigned; a leading '-' is refused, since no unsigned setting has a negative value.
    bool ReadUnsigned(uint32_t& value);

private:
    void SkipBlanks();
    bool ReadNumber(bool allowMinus, int64_t min, int64_t max, int64_t& value);

    std::string_view m_text;
    size_t m_pos = 0;
};
