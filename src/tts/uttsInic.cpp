/*
 * Reads letter-to-phoneme rules written as left(graphemes)right=output| and files each under the
 * code of its first grapheme, so a matcher need only scan the rules that can start at its letter.
 * Within a bucket the file order is kept. Loading drops the earlier rules first, and references
 * from RulesFor should not be held across a load or reset.
 */
#include "uttsInic.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "uttsExcessoes.hpp"

#include <array>

namespace uttsInic {

namespace {

struct State {
    std::array<std::vector<TRegra>, 224> buckets;  // codes 32 to 255
    const std::vector<TRegra> noRules{};           // for the codes below 32
};

State& state() { return platform::moduleState<State>(reset); }

// The text from `from` to the first `stop` (or the end), cut to `keep` characters.
std::string field(const std::string& line, std::size_t& from, char stop, std::size_t keep) {
    // After a field that ran to the end of the line, from lies one past its size; this test makes
    // every further field empty. The cut to keep comes after the stop is found, so an overlong
    // field does not shift the next one.
    std::size_t e = from > line.size() ? line.size() : line.find(stop, from);
    if (e == std::string::npos) e = line.size();
    std::string f = from < e ? line.substr(from, e - from) : std::string();
    from = e + 1;
    return f.substr(0, keep);
}

}  // namespace

bool LoadLexicon(const std::string& rulesFile, const std::string& exceptionsFile) {
    // Cleared before the rules are tried, so a failure there does not leave the exceptions of an
    // earlier lexicon in use.
    uttsExcessoes::ClearExceptions();
    if (!LoadRules(rulesFile)) return false;
    return uttsExcessoes::LoadExceptions(exceptionsFile);
}

bool LoadRules(const std::string& file) {
    FreeRules();
    auto content = platform::readTextFile(file);
    if (!content) return false;
    for (const std::string& line : platform::splitLines(*content)) {
        if (!line.empty() && line[0] == ';') continue;
        std::size_t from = 0;
        TRegra r;
        r.left = field(line, from, '(', 5);
        r.graphemes = field(line, from, ')', 5);
        r.right = field(line, from, '=', 5);
        r.output = field(line, from, '|', 20);
        // A rule that consumes no letter could never let the matcher move on.
        if (r.graphemes.empty()) continue;
        // Without the cast, accented letters could be negative where char is signed and would miss
        // their buckets; code 227 belongs in bucket 195.
        unsigned char c = static_cast<unsigned char>(r.graphemes[0]);
        if (c < 32) continue;
        state().buckets[c - 32].push_back(std::move(r));
    }
    return true;
}

void FreeRules() {
    for (auto& b : state().buckets) {
        b.clear();
        b.shrink_to_fit();
    }
}

const std::vector<TRegra>& RulesFor(unsigned char c) {
    const State& st = state();
    return c < 32 ? st.noRules : st.buckets[c - 32];
}

std::size_t RuleCount() {
    std::size_t n = 0;
    for (auto& b : state().buckets) n += b.size();
    return n;
}

void reset() { platform::renewState<State>(); }

}  // namespace uttsInic
