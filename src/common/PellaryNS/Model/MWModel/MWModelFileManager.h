#pragma once
// The file manager of a notebook folder is the one its format makes: the
// merge-aware manager of OneNote folders or of the product container.
// MWModelFileManager::newWithMonitoredPath(folder, format) asks the format.

#include "common/addin/format/MWOneNoteFileManager.h"

using MWModelFileManager = MWOneNoteFileManager;
