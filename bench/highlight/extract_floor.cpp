// The floor of the search: the host's word lists of every page, and nothing
// else (no terms, no annotations, no save).
//
// usage: extract_floor FILE.pdf    prints: seconds words
#include <chrono>
#include <cstdio>

#include "hostapp/pdf/model.h"
#include "hostapp/text/text_services.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: extract_floor FILE.pdf\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        PDDoc doc = hostapp::pdf::OpenDocument(argv[1]);
        size_t words = 0;
        const int pages = hostapp::pdf::PageCount(hostapp::pdf::CheckDoc(doc));
        for (int p = 0; p < pages; ++p) words += hostapp::text::LoadPageText(doc, p).words.size();
        hostapp::pdf::CloseDocument(doc);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.2f %zu\n", took.count(), words);
    } catch (const sdk::HostError& e) {
        std::fprintf(stderr, "extract_floor: host error %d\n", e.code);
        return 1;
    }
    return 0;
}
