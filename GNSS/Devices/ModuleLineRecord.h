#pragma once
// Every byte the service wrote to the virtual module, for a watcher in another process (a test that
// checks a stream of commands longer than the module itself keeps). The watcher asks for the record
// by creating the empty file "devices/module-line.bin" under the data root before the module's
// application starts; from then on the module appends the bytes as it reads them from the line.
#include <string_view>

namespace devices {

class VirtualModule;

class ModuleLineRecord {
public:
    static constexpr std::string_view kFile = "module-line.bin";

    // Records the module's line when the data root's file exists; otherwise leaves it alone.
    static void Watch(VirtualModule& module);
};

} // namespace devices
