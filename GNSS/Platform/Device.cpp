#include "Platform/Device.h"

#include "Platform/DeviceTable.h"
#include "Platform/ErrorCodes.h"
#include "Platform/PathMapper.h"
#include "Platform/SerialDevice.h"
#include "Platform/TextFold.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace plat {
namespace {

// Made on first use: libraries register their devices while they are being loaded, before or after
// this file's own static objects are built.
struct FactoryTable {
    std::mutex lock;
    std::map<std::string, DeviceFactory> byName; // by upper-case name or prefix
    LineFactory lines;
};

FactoryTable& Factories()
{
    static FactoryTable table;
    return table;
}

DeviceFactory FindFactory(const std::string& name)
{
    FactoryTable& factories = Factories();
    std::lock_guard<std::mutex> guard(factories.lock);
    auto exact = factories.byName.find(name);
    if (exact != factories.byName.end())
        return exact->second;
    auto prefix = factories.byName.find(name.substr(0, name.find_first_of("0123456789")));
    return prefix != factories.byName.end() ? prefix->second : DeviceFactory();
}

// The line of a table entry, its outside end's folder mapped like any platform path: one that would
// lead out of the data root (through a link) is refused. The outside end itself is the line's link,
// replaced in one step and never followed: one left by a killed run names a terminal long gone.
std::unique_ptr<Device> OpenLine(const std::string& name, const std::string& path, uint32_t& result)
{
    LineFactory factory;
    {
        FactoryTable& factories = Factories();
        std::lock_guard<std::mutex> guard(factories.lock);
        factory = factories.lines;
    }
    std::string platformPath = "\\" + path;
    std::replace(platformPath.begin(), platformPath.end(), '/', '\\');
    const std::string folder = platformPath.substr(0, platformPath.rfind('\\'));
    const std::optional<std::filesystem::path> farEnd = MapEntry(platformPath);
    if (!factory || !farEnd || (!folder.empty() && !CreateFolder(folder))) {
        result = factory ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    std::unique_ptr<Device> device = factory(name, *farEnd);
    result = device ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    return device;
}

} // namespace

void RegisterLineFactory(LineFactory factory)
{
    FactoryTable& factories = Factories();
    std::lock_guard<std::mutex> guard(factories.lock);
    factories.lines = std::move(factory);
}

void RegisterVirtualDevice(std::string_view nameOrPrefix, DeviceFactory factory)
{
    std::string key = CanonicalDeviceName(nameOrPrefix).value_or(UpperCase(nameOrPrefix));
    FactoryTable& factories = Factories();
    std::lock_guard<std::mutex> guard(factories.lock);
    if (factory)
        factories.byName[key] = std::move(factory);
    else
        factories.byName.erase(key);
}

std::unique_ptr<Device> OpenDevice(std::string_view name, uint32_t* error)
{
    uint32_t result = ERROR_FILE_NOT_FOUND;
    std::unique_ptr<Device> device;
    if (auto canonical = CanonicalDeviceName(name)) {
        DeviceEntry entry = LookupDevice(*canonical);
        if (entry.kind == DeviceEntry::eSerial) {
            device = SerialDevice::Open(entry.hostPath, result);
        } else if (entry.kind == DeviceEntry::eLine) {
            device = OpenLine(*canonical, entry.hostPath, result);
        } else if (DeviceFactory factory = FindFactory(*canonical)) {
            device = factory(*canonical);
            result = device ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
        }
    }
    if (error)
        *error = result;
    return device;
}

bool DeviceIoControl(Device* device, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned)
{
    if (returned)
        *returned = 0;
    return device && device->IoControl(code, in, inSize, out, outSize, returned);
}

} // namespace plat
