/*
 * Builds the firmware-installation notice. Texts come from the registry, or from English defaults
 * when the key is missing. The progress bar is drawn as RGB pixels and written as a PNG, and the
 * notice file holds the title line and the HTML. Show, Update and Hide drive one process-wide
 * state record. ReadShown and ReadBarPercent work backwards from the files, finding the percent by
 * matching the picture against each possible bar.
 */
#include "Host/OLIXSvc/boot/FirmwareNotice.h"

#include "Platform/PathMapper.h"
#include "Platform/Registry.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace {

// Caps passed to GetString for the title and for each paragraph.
constexpr uint32_t kTitleBytes = 128;
constexpr uint32_t kParagraphBytes = 512;
// Read under HKEY_LOCAL_MACHINE.
constexpr char kTextsKey[] = "System\\Receiver\\FWUpgStr";
// Starts the notice file's first line and is stripped off again by ReadTitle.
constexpr char kTitleField[] = "Title=";

// Colours as the platform gives them: 0x00BBGGRR.
constexpr uint32_t kFrame = 0x000000;
// Fills the inside of the frame; the bar is drawn over it from the left.
constexpr uint32_t kTrough = 0xC8C8C8;
constexpr uint32_t kBar = 0xCE3C29;

// Registry texts go into HTML; they must not add markup of their own.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void LoadTexts(FirmwareNotificationState& state)
{
    plat::RegKey key;
    // The defaults are used only when the key cannot be opened, not when single values are
    // missing.
    if (key.Open(plat::HKEY_LOCAL_MACHINE, kTextsKey) != 0) {
        state.title = "Firmware installation";
        state.paragraph1 = "The installation of receiver firmware is in progress.";
        state.paragraph2 = "This may take a few minutes. Please be patient. Do not turn off the handheld.";
        return;
    }
    // A missing value leaves its text empty.
    (void)key.GetString("Title", state.title, kTitleBytes);
    (void)key.GetString("Para1", state.paragraph1, kParagraphBytes);
    (void)key.GetString("Para2", state.paragraph2, kParagraphBytes);
}

// Fills the rectangle (right and bottom edges excluded), clipped to the picture.
void Fill(std::vector<uint8_t>& pixels, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint32_t colour)
{
    // Only the right and bottom edges are clipped; the callers pass left and top inside the
    // picture.
    right = std::min(right, CFirmwareNotice::kWidth);
    bottom = std::min(bottom, CFirmwareNotice::kHeight);
    for (uint32_t y = top; y < bottom; ++y) {
        for (uint32_t x = left; x < right; ++x) {
            // Three bytes per pixel, rows top first. The colour's low byte goes first, giving red,
            // green and blue for a 0x00BBGGRR value.
            uint8_t* at = &pixels[(y * CFirmwareNotice::kWidth + x) * 3];
            at[0] = colour & 0xFF;
            at[1] = colour >> 8 & 0xFF;
            at[2] = colour >> 16 & 0xFF;
        }
    }
}

void WritePng(const std::vector<uint8_t>& pixels)
{
    std::FILE* file = plat::OpenStream(CFirmwareNotice::kPictureFile, "wb");
    if (!file)
        return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // No info struct is made when the write struct fails, and then nothing is written, leaving an
    // empty file.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports its failures by jumping back here; the notice then lacks its picture.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, CFirmwareNotice::kWidth, CFirmwareNotice::kHeight, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < CFirmwareNotice::kHeight; ++y)
            png_write_row(png, &pixels[y * CFirmwareNotice::kWidth * 3]);
        png_write_end(png, nullptr);
    }
    // Runs on the normal path and after a libpng failure jump.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void WriteNotice(const FirmwareNotificationState& state)
{
    std::FILE* file = plat::OpenStream(CFirmwareNotice::kNoticeFile, "wb");
    if (!file)
        return;
    // One soft key, "Dismiss 100", between the title line and the HTML line.
    std::fprintf(file, "%s%s\nSoftKey=Dismiss 100\nHTML=%s\n", kTitleField, state.title.c_str(), state.html.c_str());
    std::fclose(file);
}

// The title is the notice file's first line.
std::string ReadTitle(std::FILE* file)
{
    std::string line;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file))
        line += static_cast<char>(c);
    // Without the "Title=" prefix the title comes back empty.
    return line.starts_with(kTitleField) ? line.substr(sizeof kTitleField - 1) : std::string{};
}

} // namespace

FirmwareNotificationState& CFirmwareNotice::State()
{
    // A single record for the process, shared by every static member.
    static FirmwareNotificationState state;
    return state;
}

void CFirmwareNotice::Clear()
{
    State() = FirmwareNotificationState{};
    (void)plat::RemoveFile(kNoticeFile);
}

uint32_t CFirmwareNotice::Overall(uint32_t stage, uint32_t percent)
{
    // Stage 1 at 50 percent gives 33 + 16 = 49; stage 3 at 100 gives 133, which is kept at 100.
    return std::min<uint32_t>(stage * 100 / 3 + percent / 3, 100);
}

std::vector<uint8_t> CFirmwareNotice::BarPixels(uint32_t percent)
{
    std::vector<uint8_t> pixels(kWidth * kHeight * 3);
    Fill(pixels, 0, 0, kWidth, kHeight, kFrame);
    // The trough covers columns and rows 1 to the edge minus 1, leaving a one-pixel black frame.
    Fill(pixels, 1, 1, kWidth - 1, kHeight - 1, kTrough);
    if (percent != 0)
        Fill(pixels, 1, 1, std::min<uint32_t>(percent, 100) * 198 / 100, kHeight - 1, kBar);
    return pixels;
}

void CFirmwareNotice::DrawProgress(uint32_t percent)
{
    FirmwareNotificationState& state = State();
    // The texts are loaded on the first draw after Clear, and kept after that.
    if (state.title.empty())
        LoadTexts(state);
    // The picture is written before the HTML that refers to it is rebuilt.
    WritePng(BarPixels(percent));
    state.html = "<html><body><table><tr><td style=\"height:60px;width:60px\"> <img height=\"45\" width=\"45\" "
                 "src=\"file:///windows/SystemInformation90.png\" /></td><td><b>" +
                 Escaped(state.paragraph1) +
                 "</b></td></tr><tr><td height=\"40\" colspan=\"2\"  align=\"center\"> <img "
                 "src=\"file:///windows/fwupg_prog.png\" /></td></tr><tr><td style=\"text-align:center\" "
                 "colspan=\"2\" >" +
                 Escaped(state.paragraph2) + "</td></tr></table></body></html>";
}

std::optional<uint32_t> CFirmwareNotice::ReadBarPercent()
{
    std::FILE* file = plat::OpenStream(kPictureFile, "rb");
    if (!file)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    // Any other size yields no pixels, and so no percent.
    if (png_image_begin_read_from_stdio(&image, file) && image.width == kWidth &&
        image.height == kHeight) {
        image.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            pixels.clear();
    }
    png_image_free(&image);
    std::fclose(file);
    // Tries every bar from 0 to 100 and returns the first exact match; a bar drawn at 1 reads back
    // as 0.
    for (uint32_t percent = 0; percent <= 100 && !pixels.empty(); ++percent) {
        if (BarPixels(percent) == pixels)
            return percent;
    }
    return std::nullopt;
}

std::optional<FirmwareNoticeView> CFirmwareNotice::ReadShown()
{
    std::FILE* file = plat::OpenStream(kNoticeFile, "rb");
    if (!file)
        return std::nullopt;
    // The percent comes from the picture file independently of the notice file, and may be empty.
    FirmwareNoticeView view{ReadTitle(file), ReadBarPercent()};
    std::fclose(file);
    return view;
}

void CFirmwareNotice::Show()
{
    FirmwareNotificationState& state = State();
    // Any non-zero identifier marks the notice as shown for Update.
    state.identifier = 1;
    state.priority = 0x1B1;
    state.duration = 0xFFFFFFFF;
    state.flags = 0x20;
    // Draws 0 without touching lastShown, so the first Update is compared with whatever was last
    // drawn.
    DrawProgress(0);
    WriteNotice(state);
}

void CFirmwareNotice::Hide()
{
    // The picture file stays as it is; only the notice file goes.
    State().identifier = 0;
    (void)plat::RemoveFile(kNoticeFile);
}

void CFirmwareNotice::Update(uint32_t stage, uint32_t percent, const BootLogSink& log)
{
    // Logged even while hidden.
    BootLog(log, "PBM:Progress %d %d", static_cast<int>(stage), static_cast<int>(percent));
    FirmwareNotificationState& state = State();
    if (state.identifier == 0)
        return;
    const uint32_t overall = Overall(stage, percent);
    // Redraws only on a change of 5 or more either way: from 0, stage 0 at 12 percent gives 4 and
    // is skipped, while 15 percent gives 5 and is drawn.
    if ((overall > state.lastShown ? overall - state.lastShown : state.lastShown - overall) < 5)
        return;
    state.lastShown = overall;
    DrawProgress(overall);
    WriteNotice(state);
}
