// Read-only views of a PDF file for the front ends: its annotations, a page
// rendered to PNG, and a page's top-level content elements. Each raises a
// host error (sdk::HostError) when the file cannot be opened.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hostapp::pdf {

// page: zero-based, or -1 for every page. One line per annotation, or a JSON
// array of objects when json is set.
// password: the user or owner password of an encrypted file ("" for none).
std::string DescribeAnnotations(const std::filesystem::path& file, int page, bool json, const std::string& password = {});
// Renders pages (zero-based) with their annotations at dpi to PNG files,
// pages[i] to outs[i]. A file that cannot be written raises fileErrWrite.
struct PageImage {
    int page;
    std::filesystem::path out;
};
void RenderPagesToPng(const std::filesystem::path& file, const std::vector<PageImage>& images, double dpi,
                      const std::string& password = {});
inline void RenderPageToPng(const std::filesystem::path& file, int page, double dpi, const std::filesystem::path& out) {
    RenderPagesToPng(file, {PageImage{page, out}}, dpi);
}
// One line per top-level content element of the page: index, kind, tag, Tag property, bounds.
std::string DescribeContent(const std::filesystem::path& file, int page, const std::string& password = {});
// The number of pages of a file (for messages about a page past the end).
int CountPages(const std::filesystem::path& file, const std::string& password = {});

}  // namespace hostapp::pdf
