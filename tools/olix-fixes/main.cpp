// olix-fixes: reads the NMEA port of the running service and prints each GGA fix beside the virtual
// module's scenario truth of the same instant.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "ScenarioTruth.h"

#include "Platform/DataRoot.h"
#include "Platform/ProgramOptions.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: olix-fixes [--root DIR] [SECONDS]\n"
    "Reads the NMEA port of the service running on the data root (DIR, else OLIX_ROOT), \"vqm/COM2\",\n"
    "for SECONDS (default 5) and prints each GGA fix with the virtual module's scenario truth of the\n"
    "same instant beside it, and the epochs that gave none.\n"
    "Exit status 0 when every fix lay within a centimetre of the truth, 1 when one did not or none\n"
    "came, 2 on a usage or scenario error.\n"
    "  --root DIR  the data root (else OLIX_ROOT)\n"
    "  --help      this text\n";

// Compared with the horizontal distance only; altitude does not count toward off.
constexpr double kToleranceMetres = 0.01;

void PrintTime(double secondsOfDay)
{
    const int whole = static_cast<int>(secondsOfDay);
    // 45319.5 s prints as 12:35:19.50. The seconds keep their fraction because only whole minutes
    // are taken off the unrounded value.
    std::printf("%02d:%02d:%05.2f", whole / 3600, whole / 60 % 60, secondsOfDay - (whole / 60) * 60);
}

} // namespace

int main(int argc, char** argv)
{
    // A non-negative result is the exit status to stop with, as after --help.
    if (const int exitCode = plat::TakeProgramOptions(argc, argv, "olix-fixes", kUsage, 2); exitCode >= 0)
        return exitCode;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    // atof gives 0 for text that is no number, so a bad SECONDS fails seconds > 0, just as zero,
    // negatives and NaN do.
    if (argc > 2 || !(seconds > 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string root = plat::DataRoot().string();
    std::string error;
    const auto truth = fixes::ScenarioTruth::OfDataRoot(root, &error);
    if (!truth) {
        std::fprintf(stderr, "olix-fixes: the scenario does not hold: %s\n", error.c_str());
        return 2;
    }
    fixes::PtyLineReader port(std::filesystem::path(root) / "vqm" / "COM2");
    if (!port.IsOpen()) {
        std::fprintf(stderr, "olix-fixes: no NMEA port under %s/vqm\n", root.c_str());
        // A port that did not open within the reader's default 30 s counts as no fix having come,
        // so the status is 1.
        return 1;
    }
    std::printf("UTC          selected fix: latitude longitude altitude   truth: latitude longitude altitude   off\n");
    int fixes = 0;
    int off = 0;
    // One deadline serves the whole run; NextLine ends the loop at it or when the port goes away.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    while (const auto line = port.NextLine(end)) {
        const auto fix = fixes::ParseGga(*line);
        if (!fix) {
            // A GGA-named line that ParseGga refused, such as one with empty position fields, is
            // shown as an epoch without a fix; other sentences pass silently.
            if (line->size() > 6 && line->compare(3, 4, "GGA,") == 0)
                std::printf("(an epoch without a fix)\n");
            continue;
        }
        const double after = truth->SecondsAfterStart(fix->utcSecondsOfDay);
        const devices::Geodetic place = truth->PlaceAt(after);
        // PlaceAt gives radians, and this factor is degrees per radian, which puts the truth in
        // the fix's units.
        constexpr double kDegree = 57.29577951308232;
        const double latitude = place.latitude * kDegree;
        const double longitude = place.longitude * kDegree;
        const double metres = fixes::HorizontalMetres(fix->latitude, fix->longitude, latitude, longitude);
        PrintTime(fix->utcSecondsOfDay);
        std::printf("  %12.8f %12.8f %8.2f   %12.8f %12.8f %8.2f   %.3f m\n", fix->latitude, fix->longitude,
            fix->altitude, latitude, longitude, truth->AltitudeAt(after), metres);
        ++fixes;
        off += metres > kToleranceMetres ? 1 : 0;
    }
    std::printf("%d fixes, %d off the truth by more than %.2f m\n", fixes, off, kToleranceMetres);
    // Success needs at least one fix and none off.
    return fixes > 0 && off == 0 ? 0 : 1;
}
