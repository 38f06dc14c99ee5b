#pragma once
// The one place where the processor learns which editor class it carries:
// the window-less model until the analyser's real editor takes its place.
#include "analysis/editor_model/DedazEditor.h"
