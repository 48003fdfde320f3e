#include "qpdf_check.h"

#include <cstdlib>
#include <string>

#include "run_host.h"

namespace scribova::test {

::testing::AssertionResult QpdfCheckPasses(const std::filesystem::path& file, const char* password) {
    const std::string log = file.string() + ".qpdf.txt";
    const std::string pw = password != nullptr ? std::string("'--password=") + password + "' " : "";
    const int rc = std::system(("qpdf " + pw + "--check '" + file.string() + "' > '" + log + "' 2>&1").c_str());
    if (rc == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << file << ":\n" << ReadFile(log);
}

}  // namespace scribova::test
