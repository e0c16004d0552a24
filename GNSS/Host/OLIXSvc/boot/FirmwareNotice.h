#pragma once
// The firmware-installation notice the user sees while module firmware is installed: a shell
// notification (title, HTML text, one soft key) kept as "\windows\fwupg_notice.txt" while it is
// shown, whose HTML shows the progress bar picture "\windows\fwupg_prog.png" (a 200 x 10 PNG).
// Its state is process-wide and used only by the service's state-machine thread.
#include "Host/OLIXSvc/boot/BootSinks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FirmwareNotificationState {
    // The shell's notification record, as the notice is added.
    uint32_t identifier = 0; // 1 while shown, 0 otherwise
    uint32_t priority = 0;
    uint32_t duration = 0;
    uint32_t flags = 0;
    std::string title;
    std::string paragraph1;
    std::string paragraph2;
    std::string html;
    uint32_t lastShown = 0; // overall percent last drawn; never reset
};

// The notice as another process sees it in the files.
struct FirmwareNoticeView {
    std::string title;
    std::optional<uint32_t> percent; // none while the picture is missing or half rewritten
};

class CFirmwareNotice {
public:
    static constexpr char kNoticeFile[] = "\\windows\\fwupg_notice.txt";
    static constexpr char kPictureFile[] = "\\windows\\fwupg_prog.png";
    static constexpr uint32_t kWidth = 200;
    static constexpr uint32_t kHeight = 10;

    static FirmwareNotificationState& State();
    // Zeroes the record, forgets the texts and removes the notice file, which a service killed while
    // it was shown left behind (the service does it once it is built).
    static void Clear();
    // Fills the record, draws the bar at 0 and adds the notification.
    static void Show();
    // Removes the notification; later progress only logs.
    static void Hide();
    // Logs the progress and, while shown, redraws when the overall percent moved by 5 or more.
    static void Update(uint32_t stage, uint32_t percent, const BootLogSink& log);
    // stage x 100 / 3 + percent / 3, each division truncated, kept within 0..100.
    static uint32_t Overall(uint32_t stage, uint32_t percent);
    // Writes the bar picture and rebuilds the HTML text.
    static void DrawProgress(uint32_t percent);
    // The bar's pixels, rows top first, three bytes (red, green, blue) a pixel.
    static std::vector<uint8_t> BarPixels(uint32_t percent);
    // The notice from its files under the data root; nothing while no notice is shown.
    static std::optional<FirmwareNoticeView> ReadShown();
    // The percent of the bar picture, which stays as last drawn once the notice is removed; nothing
    // for a missing picture or one caught half rewritten.
    static std::optional<uint32_t> ReadBarPercent();
};
