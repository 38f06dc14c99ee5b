#pragma once
// All of the Core services in one include.
#include "core/CriticalSectionLock.h"
#include "core/DataStore.h"
#include "core/DirectoryListing.h"
#include "core/OutBuffer.h"
#include "core/PathHelpers.h"
#include "core/ProductSettings.h"
#include "core/Shell.h"
#include "core/String.h"
#include "core/TextConversion.h"
#include "core/Threads.h"
#include "core/VectorOps.h"
