#pragma once
// The plug-in's one settings object: key "Software\RIZEVODER\ZOV Azido\".
// Holds only the key path; every call reads and writes the settings files.
#include "core/ProductSettings.h"

extern Core::ProductSettings gProductSettings;
