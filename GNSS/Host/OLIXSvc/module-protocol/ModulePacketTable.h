#pragma once
// One entry per module packet class: its id, its name and how many objects the module-packet
// pool builds of it. Ids without a class get a plain COLIXPacketBase, which never parses.
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

#include <cstdint>
#include <memory>
#include <span>

struct ModulePacketClass {
    uint32_t id;
    const char* className;
    uint32_t poolCount;
    std::unique_ptr<COLIXPacketBase> (*create)();
    // Returns an object made by `create` to its constructed state, in place (a pool reset).
    void (*rebuild)(COLIXPacketBase& packet);
};

// Plain base objects in the module-packet pool, for ids without a class.
constexpr uint32_t kPlainPacketPoolCount = 10;

std::span<const ModulePacketClass> ModulePacketClasses();
const ModulePacketClass* FindModulePacketClass(uint32_t id);
std::unique_ptr<COLIXPacketBase> CreateModulePacket(uint32_t id);
