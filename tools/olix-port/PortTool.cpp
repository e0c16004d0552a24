/*
 * Turns the olix-port command line into Options, expands the escapes of --write text, formats the
 * two-line settings report and collects incoming bytes from an open port until a deadline.
 * ParseOptions uses Unescape for --write and the local Number helper for each numeric field.
 * Describe works only from a PortEntry and ReadBytes only from an already opened CPort, so neither
 * depends on the parsing.
 */
#include "PortTool.h"

#include "Host/OLIXSvc/comms/PortConfigItem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>

namespace olixport {
namespace {

bool Number(const char* text, uint32_t& value)
{
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    // The whole text must be digits: "12x" stops early, and an empty text, a sign or a value
    // beyond uint32_t sets an error, so each of these gives false.
    return error == std::errc() && stop == end;
}

} // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last with no value fails its own branch and reaches the port branch,
        // where Number rejects its text and it is reported as unexpected.
        const bool hasValue = i + 1 < argc;
        if (arg == "--boot") {
            options.boot = true;
        } else if (arg == "--write" && hasValue) {
            options.write = Unescape(argv[++i]);
        } else if (arg == "--read" && hasValue) {
            if (!Number(argv[++i], options.read)) {
                error = "--read needs a byte count";
                return false;
            }
        } else if (arg == "--timeout" && hasValue) {
            if (!Number(argv[++i], options.timeoutMs)) {
                error = "--timeout needs milliseconds";
                return false;
            }
        } else if (!havePort && Number(argv[i], options.port) && options.port < kPortCount) {
            havePort = true;
        } else {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    if (!havePort)
        error = "which port (0..7)?";
    return havePort;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last character is copied as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Unknown escapes keep the character after the backslash, which is how "\\\\" becomes one
        // backslash and "\q" becomes "q".
        const char c = text[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's increment then moves past the second one, so "\x0d"
            // consumes four characters.
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::string Describe(uint32_t port, const PortEntry& settings)
{
    CPortConfigItem item("PORT", settings);
    std::string value;
    item.Write(value);
    // The parity letter is this string indexed by the ParityCodeOf result.
    static const char kParity[] = "NOEMS";
    char line[160];
    // A stop-bits code of 2 prints 2 and every other code prints 1; snprintf cuts the text at 159
    // characters if the table value is long.
    std::snprintf(line, sizeof line, "port %u:%s\nopens as %s%u: at %u bits/s, %u%c%u\n", port, value.c_str(),
                  settings.devicePrefix, settings.portNumber, BaudRateOf(settings.baudIndex),
                  DataBitsOf(settings.dataBitsIndex), kParity[ParityCodeOf(settings.parityIndex)],
                  StopBitsCodeOf(settings.stopBitsIndex) == 2 ? 2u : 1u);
    return line;
}

std::string ReadBytes(CPort& port, uint32_t count, uint32_t timeoutMs)
{
    std::string got;
    // The deadline is fixed once, so a timeout of 0 returns an empty string without waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Each wait is capped at 100 ms so the deadline is checked again at least that often.
        int32_t waiting = port.WaitForData(static_cast<uint32_t>(std::min<int64_t>(left.count(), 100)));
        // A negative count ends the read early; zero only loops back to the deadline check.
        if (waiting < 0)
            break;
        if (waiting == 0)
            continue;
        uint8_t chunk[5120];
        // The chunk never exceeds the bytes reported waiting, the buffer or what is still missing,
        // so the result never grows past count.
        uint32_t n = std::min<uint32_t>({static_cast<uint32_t>(waiting), sizeof chunk, count - static_cast<uint32_t>(got.size())});
        // A failed Read drops that chunk and the loop waits again.
        if (port.Read(chunk, n))
            got.append(reinterpret_cast<const char*>(chunk), n);
    }
    return got;
}

} // namespace olixport
