// The edit distance (insertions, deletions and substitutions, each counting
// one) between two sequences: strings, or lists of words. same compares two
// elements; exact by default.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace hostapp::text {

template <typename Sequence, typename Same = std::equal_to<>>
size_t EditDistance(const Sequence& a, const Sequence& b, Same same = {}) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitute = diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitute});
        }
    }
    return row[b.size()];
}

}  // namespace hostapp::text
