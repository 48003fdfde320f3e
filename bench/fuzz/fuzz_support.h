// Shared by the fuzz targets: a scratch folder per process, inputs written to
// files there (every reader under test takes a path), and the host's function
// tables bound into the plug-in's call layer as a loaded plug-in has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace scribova::fuzz {

// A fresh folder under the system's temporary folder, removed at exit.
const std::filesystem::path& Scratch();
// Writes the bytes to name in the scratch folder and answers its path.
std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);
// Grants every host table to the plug-in code linked into the target.
void BindHostTables();

}  // namespace scribova::fuzz
