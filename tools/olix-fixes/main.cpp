// olix-fixes [seconds]: reads the NMEA port of the running service under OLIX_ROOT ("vqm/COM2") for
// some seconds (5 by default) and prints each GGA fix with the virtual module's scenario truth of the
// same instant beside it, and the epochs that gave none. Exit code 0 when every fix lay within a
// centimetre of the truth, 1 when one did not or none came, 2 on a usage or scenario error.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "ScenarioTruth.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kToleranceMetres = 0.01;

void PrintTime(double secondsOfDay)
{
    const int whole = static_cast<int>(secondsOfDay);
    std::printf("%02d:%02d:%05.2f", whole / 3600, whole / 60 % 60, secondsOfDay - (whole / 60) * 60);
}

} // namespace

int main(int argc, char** argv)
{
    const char* root = std::getenv("OLIX_ROOT");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (!root || argc > 2 || !(seconds > 0)) {
        std::fprintf(stderr, "usage: OLIX_ROOT=<data root> olix-fixes [seconds]\n");
        return 2;
    }
    std::string error;
    const auto truth = fixes::ScenarioTruth::OfDataRoot(root, &error);
    if (!truth) {
        std::fprintf(stderr, "olix-fixes: the scenario does not hold: %s\n", error.c_str());
        return 2;
    }
    fixes::PtyLineReader port(std::filesystem::path(root) / "vqm" / "COM2");
    if (!port.IsOpen()) {
        std::fprintf(stderr, "olix-fixes: no NMEA port under %s/vqm\n", root);
        return 1;
    }
    std::printf("UTC          selected fix: latitude longitude altitude   truth: latitude longitude altitude   off\n");
    int fixes = 0;
    int off = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    while (const auto line = port.NextLine(end)) {
        const auto fix = fixes::ParseGga(*line);
        if (!fix) {
            if (line->size() > 6 && line->compare(3, 4, "GGA,") == 0)
                std::printf("(an epoch without a fix)\n");
            continue;
        }
        const double after = truth->SecondsAfterStart(fix->utcSecondsOfDay);
        const devices::Geodetic place = truth->PlaceAt(after);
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
    return fixes > 0 && off == 0 ? 0 : 1;
}
