#pragma once
// The few settings of "Config.txt" that the service spine reads.
#include <string>

// RX_STATE_DIR: the receiver-state folder, a platform path.
std::string RxStateDir();
// BEIDOU_SBAS_ENABLE.
bool BeidouSbasEnabled();
