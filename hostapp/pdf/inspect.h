// Read-only views of a PDF file for the front ends: its annotations, a page
// rendered to PNG, and a page's top-level content elements. Each raises a
// host error (sdk::HostError) when the file cannot be opened.
#pragma once

#include <filesystem>
#include <string>

namespace hostapp::pdf {

// page: zero-based, or -1 for every page. One line per annotation, or a JSON
// array of objects when json is set.
std::string DescribeAnnotations(const std::filesystem::path& file, int page, bool json);
// Renders one page (zero-based) with its annotations at dpi to a PNG file.
void RenderPageToPng(const std::filesystem::path& file, int page, double dpi, const std::filesystem::path& out);
// One line per top-level content element of the page: index, kind, tag, Tag property, bounds.
std::string DescribeContent(const std::filesystem::path& file, int page);

}  // namespace hostapp::pdf
