#pragma once
// All of the Core services in one include.
#include "core/CriticalSectionLock.h"
#include "core/DataStore.h"
#include "core/OutBuffer.h"
#include "core/String.h"
#include "core/TextConversion.h"
#include "core/Threads.h"
#include "core/VectorOps.h"
