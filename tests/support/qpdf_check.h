// qpdf's structural check of a file we wrote; its report goes to the test log
// when it fails.
#pragma once

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace scribova::test {

::testing::AssertionResult QpdfCheckPasses(const std::filesystem::path& file, const char* password = nullptr);

// An Ink annotation of a saved file as qpdf reads it (tests/support/ink_paths.py).
struct QpdfInk {
    int page = 0;                              // from 1
    std::vector<double> rect, bbox;            // bbox: the normal appearance's, empty without one
    std::vector<std::vector<double>> paths;    // its /InkList: x y x y ... each
};
// Every Ink annotation of the file, page by page; a read-back that fails fails the test.
std::vector<QpdfInk> InkReadByQpdf(const std::filesystem::path& file);

}  // namespace scribova::test
