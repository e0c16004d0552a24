#pragma once
// Every kernel facility of the platform layer in one include.
#include "Platform/CriticalSection.h"
#include "Platform/Event.h"
#include "Platform/Handle.h"
#include "Platform/Interlocked.h"
#include "Platform/LastError.h"
#include "Platform/MessageQueue.h"
#include "Platform/Mutex.h"
#include "Platform/NamedObject.h"
#include "Platform/Semaphore.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"
