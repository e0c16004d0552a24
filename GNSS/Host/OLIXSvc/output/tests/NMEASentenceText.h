#pragma once
// Reading the sentences an out-packet holds: each line split into its fields, with its checksum
// checked against the XOR of the characters between '$' and '*'.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace nmeatest {

using Fields = std::vector<std::string>;

inline std::string TextOf(const OLIXPacketOut& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.GetData()), packet.GetLength());
}

// The fields of every "$...*HH\r\n" line; a line that is not framed so fails the test.
inline std::vector<Fields> SplitSentences(const std::string& text)
{
    std::vector<Fields> sentences;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        const size_t star = line.rfind('*');
        if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 != line.size()) {
            ADD_FAILURE() << "not a sentence: " << line;
            continue;
        }
        unsigned checksum = 0;
        for (size_t i = 1; i < star; ++i)
            checksum ^= static_cast<unsigned char>(line[i]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", checksum);
        EXPECT_EQ(line.substr(star + 1), hex) << line;
        Fields fields;
        std::stringstream body(line.substr(1, star - 1));
        std::string field;
        while (std::getline(body, field, ','))
            fields.push_back(field);
        if (line[star - 1] == ',')
            fields.push_back("");
        sentences.push_back(fields);
    }
    return sentences;
}

} // namespace nmeatest
