#pragma once
// Payload records of the boot-monitor packets between a PC and the host monitor (ids 250 to 252).
// Texts are 8-bit text, stored zero-terminated.
#include <cstdint>

// File transfer (id 250): the sub-ID is the stage, and only that stage's part is filled.
struct FileTransferRecord {
    static constexpr uint32_t kSubIdHeader = 0;
    static constexpr uint32_t kSubIdData = 1;
    static constexpr uint32_t kSubIdFooter = 2;
    static constexpr uint16_t kMaxName = 127;
    static constexpr uint16_t kMaxData = 4098;

    struct Header {
        char fileName[kMaxName + 1];
        uint32_t headerWord;
    };
    struct Data {
        uint16_t byteCount;
        uint8_t bytes[kMaxData];
    };
    struct Footer {
        uint32_t checksum; // the sum of every data byte of the transfer
    };

    Header header;
    Data data;
    Footer footer;
};

// Monitor command (id 251): the sub-ID is the command; the upgrade and the upgrade preparation and
// cancel commands carry a text argument.
struct MonitorCommandRecord {
    static constexpr uint16_t kMaxArgument = 127;

    uint8_t command;
    char argument[kMaxArgument + 1];
};

// Monitor report (id 252): sub-ID 0 the version text (below 128 bytes), 1 the configuration
// information (below 4096 bytes).
struct MonitorReportRecord {
    static constexpr uint16_t kMaxVersionText = 127;
    static constexpr uint16_t kMaxInformationText = 4095;

    char text[kMaxInformationText + 1];
};
