#pragma once
// Whom a block of output is for. Addressed output is the port's own: an answer to its own request
// (its copy of a report every port gets because it asked included) or a report sent to it alone.
// A shared copy is one of a report sent to every port because another port asked, or of automatic
// output meant for all. A port whose output is nearly full drops shared copies first: the last part
// of its output is kept for addressed output.
#include <cstdint>

enum class OutputClass : uint8_t { Addressed, Shared };
