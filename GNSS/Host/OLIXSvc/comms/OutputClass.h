#pragma once
// Whom a block of output is for. Addressed output is the port's own: an answer to its own request
// (its copy of a report every port gets because it asked included) or a report sent to it alone.
// A shared copy is one of a report sent to every port because another port asked, or of automatic
// output meant for all. A port whose output is nearly full drops shared copies first: the last part
// of its output is kept for addressed output. An answer is addressed output written while the
// receiver control handles the port's own request: the port takes no further request while its
// output cannot hold more, so its answers are held for it past the room other output may take.
#include <cstdint>

enum class OutputClass : uint8_t { Addressed, Shared, Answer };
