#pragma once
// Interim: the host path of a platform path under the data root, until the platform layer's path
// mapping is merged.
#include <filesystem>
#include <optional>
#include <string_view>

std::optional<std::filesystem::path> HostPath(std::string_view platformPath);
