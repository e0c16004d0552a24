/*
 * Looks up boot resources by module, number and type. Only type "BIN" is served. A module given
 * its own table through SetResources is answered from that table, and any other module from the
 * built-in table. The one lock guards the map of own tables across FindResource, SetResources and
 * ClearResources.
 */
#include "Host/OLIXSvc/boot/BootResources.h"

#include <mutex>

namespace {

std::mutex g_tablesLock;
std::map<const void*, ResourceTable>& OwnTables()
{
    // Function-local static, so the map is built on first use and needs no ordering against other
    // globals.
    static std::map<const void*, ResourceTable> tables;
    return tables;
}

std::optional<std::span<const uint8_t>> Find(const ResourceTable& table, uint32_t number)
{
    const auto found = table.find(number);
    if (found == table.end())
        return std::nullopt;
    return std::span<const uint8_t>(found->second);
}

} // namespace

std::optional<std::span<const uint8_t>> FindResource(const void* module, uint32_t number, std::string_view type)
{
    // Any other type finds nothing, even a number present in a table.
    if (type != kBootResourceType)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(g_tablesLock);
    const auto own = OwnTables().find(module);
    // An own table replaces the built one completely: a number missing from it is not looked up in
    // the built table.
    return Find(own != OwnTables().end() ? own->second : BuiltResources(), number);
}

void SetResources(const void* module, ResourceTable table)
{
    std::lock_guard<std::mutex> guard(g_tablesLock);
    OwnTables()[module] = std::move(table);
}

void ClearResources(const void* module)
{
    std::lock_guard<std::mutex> guard(g_tablesLock);
    OwnTables().erase(module);
}
