// The plug-in's module resources, by kind; resource_table.cpp exports them
// all as one table.
#pragma once

#include <span>
#include <vector>

#include "platform/win/resources.h"

namespace scribova::art {

// Toolbar and menu bitmaps and the cursors.
std::span<const win::ResourceEntry> ArtworkEntries();
// One RT_DIALOG entry per template of dialogs.rc.
std::vector<win::ResourceEntry> DialogEntries();

}  // namespace scribova::art
