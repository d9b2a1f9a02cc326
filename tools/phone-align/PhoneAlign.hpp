// The disagreements of two phoneme sequences, as the checks count them: the
// edits of a minimal (Levenshtein) alignment.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace phonealign {

// A phoneme of a against one of b; "-" stands for the side that has none.
struct Edit {
    std::string a, b;
};

// The edits that turn a into b, from the end of the words backwards; equal
// phonemes are not edits.
inline std::vector<Edit> align(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::vector<Edit> edits;
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
            if (a[i - 1] != b[j - 1]) edits.push_back({a[i - 1], b[j - 1]});
            --i, --j;
        } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
            edits.push_back({a[i - 1], "-"});
            --i;
        } else {
            edits.push_back({"-", b[j - 1]});
            --j;
        }
    }
    return edits;
}

}  // namespace phonealign
