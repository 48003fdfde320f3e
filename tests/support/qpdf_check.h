// qpdf's structural check of a file we wrote; its report goes to the test log
// when it fails.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

namespace scribova::test {

::testing::AssertionResult QpdfCheckPasses(const std::filesystem::path& file, const char* password = nullptr);

}  // namespace scribova::test
