/*
 * Keeps a table of word substitutes, sorted after loading so that each lookup is a binary search.
 * Keys are upper-cased on loading and compared byte for byte, so FindException needs its word in
 * upper case too. A load replaces the whole table, and one that cannot read its file leaves it
 * empty.
 */
#include "uttsExcessoes.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "uttsPreproc.hpp"

#include <algorithm>
#include <vector>

namespace uttsExcessoes {

namespace {

struct State {
    std::vector<palavra_alias> table;  // sorted by palavra, byte-wise
};

State& state() { return platform::moduleState<State>(reset); }

bool search(const std::string& word, std::string& alias) {
    const State& st = state();
    std::size_t low = 0, high = st.table.size();
    // The candidates are the half-open range from low to high, so an empty table ends at once.
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        int c = st.table[middle].palavra.compare(word);
        if (c == 0) {
            alias = st.table[middle].alias;
            return true;
        }
        if (c < 0) low = middle + 1;
        else high = middle;
    }
    return false;
}

}  // namespace

bool LoadExceptions(const std::string& file) {
    State& st = state();
    st.table.clear();
    auto content = platform::readTextFile(file);
    if (!content) return false;
    for (std::string line : platform::splitLines(*content)) {
        if (st.table.size() >= MaxExceptions) break;
        // Lines are read into 255 characters; the rest of a longer line is dropped.
        line = uttsPreproc::upperCase(line.substr(0, 255));
        if (line.empty()) continue;
        // The added marks make both searches below succeed on every line. "AB=CD" becomes
        // "AB=CD|=|" and gives "AB" and "CD"; a bar already in the line ends the alias early.
        line += "|=|";
        std::size_t k = line.find('=');
        std::size_t bar = line.find('|', k + 1);
        st.table.push_back({line.substr(0, k), line.substr(k + 1, bar - k - 1)});
    }
    std::stable_sort(st.table.begin(), st.table.end(),
                     [](const palavra_alias& a, const palavra_alias& b) { return a.palavra < b.palavra; });
    return true;
}

void ClearExceptions() { state().table.clear(); }

void FindException(std::string& word) {
    std::string w = word, suffix, alias;
    while (!w.empty()) {
        if (search(w, alias)) {
            word = alias + suffix;
            return;
        }
        char last = w.back();
        if (last != 'S' && last != 'M') return;
        // Inserted in front, so stripped letters keep their order: with "SHOW" mapped to "XOU",
        // "SHOWS" becomes "XOUS".
        suffix.insert(suffix.begin(), last);
        w.pop_back();
    }
}

std::size_t ExceptionCount() { return state().table.size(); }

void reset() { platform::renewState<State>(); }

}  // namespace uttsExcessoes
