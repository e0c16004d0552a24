// The Today-screen status plug-in's values: the service formats the plug-in's own templates into the
// current status texts of its two pages and toggles "Updated" after a change. It never creates the
// plug-in's keys or values.
#include "Host/OLIXSvc/core/MessageFormat.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/ServiceModule.h"
#include "Platform/Registry.h"
#include "Platform/Utf16.h"

namespace {

constexpr char kPluginKey[] = "Software\\Microsoft\\CHome\\TalvikHome";
constexpr uint32_t kStatusTextBytes = 128;   // 64 characters with the terminator
constexpr uint32_t kTemplateBytes = 520;     // 260 characters with the terminator
constexpr size_t kStatusTextCharacters = 63; // so that the text can always be read back

const char* TemplateOfStatus(uint32_t status)
{
    switch (status) {
    case 1: return "StatusInitializing";
    case 2: return "StatusTracking";
    case 3: return "StatusUpgrading";
    case 4: return "StatusError";
    default: return "StatusDisconnected";
    }
}

// At most `characters` 16-bit units of `text`, never splitting a surrogate pair.
std::string CutToCharacters(const std::string& text, size_t characters)
{
    std::u16string units = plat::ToUtf16(text);
    if (units.size() <= characters)
        return text;
    size_t keep = characters;
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF)
        --keep;
    units.resize(keep);
    return plat::ToUtf8(units);
}

// Rewrites the page's current text from its template; whether it changed.
bool UpdatePage(plat::RegKey& page, const char* currentValue, const char* templateName, const uint32_t* inserts,
                uint32_t insertCount)
{
    std::string current;
    std::string pattern;
    if (page.GetString(currentValue, current, kStatusTextBytes) != plat::ERROR_SUCCESS ||
        page.GetString(templateName, pattern, kTemplateBytes) != plat::ERROR_SUCCESS)
        return false;
    const std::string text =
        CutToCharacters(FormatMessageText(pattern, inserts, insertCount), kStatusTextCharacters);
    if (text.empty() || text == current)
        return false;
    return page.SetString(currentValue, text) == plat::ERROR_SUCCESS;
}

} // namespace

void CPellowHostManager::SetStatus(uint32_t status, uint32_t gps, uint32_t glonass, uint32_t sbas)
{
    const uint32_t inserts[3] = {gps, glonass, sbas};
    UpdateStatusPlugin(TemplateOfStatus(status), inserts, status == 2 ? 3 : 2);
}

void CPellowHostManager::UpdateStatusPlugin(const char* templateName, const uint32_t* inserts, uint32_t insertCount)
{
    plat::RegKey root;
    if (!ServiceModuleHandle() || root.Open(plat::HKEY_LOCAL_MACHINE, kPluginKey) != plat::ERROR_SUCCESS)
        return;
    bool changed = false;
    plat::RegKey condensed;
    if (condensed.Open(root, "CondensedPage") == plat::ERROR_SUCCESS) {
        changed |= UpdatePage(condensed, "Status", templateName, inserts, insertCount);
        std::string label;
        if (GetProductCode() == 161 && condensed.GetString("PluginLabel", label, kStatusTextBytes) == plat::ERROR_SUCCESS &&
            label == "Talvik-?")
            changed |= condensed.SetString("PluginLabel", "Talvik-B") == plat::ERROR_SUCCESS;
    }
    plat::RegKey gnss;
    if (gnss.Open(root, "GNSS_Status") == plat::ERROR_SUCCESS)
        changed |= UpdatePage(gnss, "BottomText", templateName, inserts, insertCount);
    uint32_t updated = 0;
    if (changed && root.GetDword("Updated", updated) == plat::ERROR_SUCCESS)
        (void)root.SetDword("Updated", updated == 1 ? 0 : 1);
}
