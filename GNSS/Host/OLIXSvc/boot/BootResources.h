#pragma once
// The service library's resources: byte blocks found by library, number and type. The library
// carries the boot scripts and the boot loader as type "BIN" (101 full monitor, 104 mini monitor,
// 105 boot loader), built from their sources. A library may be given a table of its own instead
// (a test's missing, empty or short resources).
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

inline constexpr char kBootResourceType[] = "BIN";

using ResourceTable = std::map<uint32_t, std::vector<uint8_t>>;

// The bytes of the resource; nothing when the library has no such resource.
std::optional<std::span<const uint8_t>> FindResource(const void* module, uint32_t number, std::string_view type);

// Gives `module` its own resources of type "BIN" from now on; ClearResources gives back the built ones.
void SetResources(const void* module, ResourceTable table);
void ClearResources(const void* module);

// The resources built into the library (generated from the boot sources at build time).
const ResourceTable& BuiltResources();
