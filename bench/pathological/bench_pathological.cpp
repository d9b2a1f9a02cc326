// The pathological inputs of the tests at growing sizes: each reader's time
// should grow in proportion to its input. Every benchmark states its size,
// and the fitted order (BigO, "N" when linear) is printed after each family.
//   bench_pathological --benchmark_filter=Topics
#include "console/AuCrt.hpp"
#include "pagegen/PageBody.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/LetterRules.hpp"
#include "sound/Settings.hpp"
#include "tts/TtsEngine.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder is made on the first call, together with its win subfolder, so a path built from
// dir() can be written to at once. The process id in its name keeps two runs at the same time
// apart, and main removes it at the end.
const fs::path& dir() {
    static const fs::path d = [] {
        fs::path p = fs::temp_directory_path() / ("bench-patol-" + std::to_string(::getpid()));
        fs::create_directories(p / "win");
        return p;
    }();
    return d;
}

// The stream is a temporary that is flushed and closed at the end of its statement, so the file is
// complete before its path is returned. A file of the same name is replaced: the page benchmarks
// all reuse p.pag and m.mdl.
std::string put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir() / name, std::ios::binary) << bytes;
    return (dir() / name).string();
}

// The escapes spell the accented capitals in UTF-8. The first literal is split before ALHO because
// the A would otherwise be read as another hex digit of \x87.
const std::string kTemplate =
    "<<<CABE\xC3\x87" "ALHO>>>\n<html><body>\n<<<FIM>>>\n"
    "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n"
    "<<<ASSINATURA>>>\n</body></html>\n<<<FIM>>>\n";

// One whole conversion, from module reset to body. The reset comes first because the page state is
// global and the loops call this again and again on the same page; the files and defaults must
// then be set anew, before the header and body are read.
void convert(const std::string& page) {
    platform::resetModules();
    auto& p = PageState::page();
    p.pageFile.open(page);
    p.output.create((dir() / "p.htm").string());
    p.templatePath = (dir() / "m.mdl").string();
    PageHeader::loadDefaults();
    PageHeader::readHeaderLines();
    PageBody::convertBody();
}

// A single line of n letters after an empty first line.
void PageLongLine(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const std::string page = put("p.pag", "\n" + std::string(n, 'a') + "\n");
    put("m.mdl", kTemplate);
    for (auto _ : state) convert(page);
    state.SetComplexityN(state.range(0));
}
// Four sizes: 16384, 65536, 262144 and 1048576 letters.
BENCHMARK(PageLongLine)->RangeMultiplier(4)->Range(1 << 14, 1 << 20)->Complexity()->Unit(benchmark::kMillisecond);

// N counts topics, not bytes. The bytes per topic grow a little with the digits: "*t0" and its
// newline take 4, "*t100000" takes 9.
void PageTopics(benchmark::State& state) {
    std::string text = "\n";
    for (int i = 0; i < state.range(0); ++i) text += "*t" + std::to_string(i) + "\n";
    const std::string page = put("p.pag", text);
    put("m.mdl", kTemplate);
    for (auto _ : state) convert(page);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(PageTopics)->RangeMultiplier(4)->Range(1 << 9, 1 << 17)->Complexity()->Unit(benchmark::kMillisecond);

// Every rule is for the same letter A, so the rules cannot be spread over the alphabet; only the
// last digit of the result varies, as in (A)=a7 for i = 17.
void LetterRulesLoaded(benchmark::State& state) {
    std::string rules;
    for (int i = 0; i < state.range(0); ++i) rules += "(A)=a" + std::to_string(i % 10) + "\n";
    const std::string file = put("r.rgr", rules);
    for (auto _ : state) LetterRules::loadLetterRules(file);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LetterRulesLoaded)->RangeMultiplier(4)->Range(1 << 9, 1 << 17)->Complexity()->Unit(benchmark::kMillisecond);

// The words are all different but share their first two letters and their last: pa0o, pa1o and so
// on.
void LetterExceptionsLoaded(benchmark::State& state) {
    std::string exceptions;
    for (int i = 0; i < state.range(0); ++i) exceptions += "pa" + std::to_string(i) + "o=a\n";
    const std::string file = put("e.exc", exceptions);
    for (auto _ : state) LetterRules::loadLetterExceptions(file);
    state.SetComplexityN(state.range(0));
}
// Up to the 15000 an exception file holds.
BENCHMARK(LetterExceptionsLoaded)->RangeMultiplier(2)->Range(1 << 9, 1 << 13)->Complexity()->Unit(benchmark::kMillisecond);

void LetterRulesLongText(benchmark::State& state) {
    LetterRules::loadLetterRules(AURIVA_DATA "/som/difones/regras.rgr");
    std::string text;
    while (text.size() < std::size_t(state.range(0))) text += "cora\xE7\xE3o casas 1234 ";
    // Cuts the text to exactly N bytes, so that the fit uses the true size. The phrase has 19
    // bytes: for 4096 the loop stops at 216 phrases, 4104 bytes, and 8 are dropped. One byte per
    // letter means no letter is split.
    text.resize(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(LetterRules::textToPhonetic(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LetterRulesLongText)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity()->Unit(benchmark::kMillisecond);

// The long value stands before the key that is asked for, so the reader has to get past it to
// reach the short ARQPAG.
void SettingsLongValue(benchmark::State& state) {
    put("win/AURIVA.INI", "[NAVIRA]\nMODELO=" + std::string(std::size_t(state.range(0)), 'v') + "\nARQPAG=x\n");
    ::setenv("AURIVA_WINDIR", (dir() / "win").c_str(), 1);
    for (auto _ : state) benchmark::DoNotOptimize(Settings::readIniValue("NAVIRA", "ARQPAG"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SettingsLongValue)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity()->Unit(benchmark::kMillisecond);

// An empty name selects the installed rules; the other four tables come from the source tree
// either way. The result is true when LoadTables returns zero.
bool loadTts(const std::string& rules) {
    const std::string d = AURIVA_SOURCE "/data/zanfotts/";
    return !TtsEngine::LoadTables(rules.empty() ? d + "portug.nrl" : rules, d + "portug.exc", d + "portug.abr",
                                  d + "portug.pro", d + "portug.dfn");
}

// Each rule has its own text in the brackets, all starting with the same two accented letters. The
// other four tables are loaded again in each pass too, a fixed cost that weighs most at the small
// sizes.
void TtsRulesLoaded(benchmark::State& state) {
    std::string rules;
    for (int i = 0; i < state.range(0); ++i) rules += "(\xE7\xE7" + std::to_string(i) + ")=s\n";
    const std::string file = put("n.nrl", rules);
    for (auto _ : state) loadTts(file);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TtsRulesLoaded)->RangeMultiplier(4)->Range(1 << 9, 1 << 17)->Complexity()->Unit(benchmark::kMillisecond);

void TtsLongNumber(benchmark::State& state) {
    // The tables are global to the engine, and TtsRulesLoaded may have run before with its
    // generated rules, so the installed ones are loaded here, outside the timed loop.
    loadTts("");
    const std::string number(std::size_t(state.range(0)), '7');
    for (auto _ : state) benchmark::DoNotOptimize(TtsEngine::TextToLines(number, 1.0, 0.8));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TtsLongNumber)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);

void TtsLongText(benchmark::State& state) {
    loadTts("");
    std::string text;
    while (text.size() < std::size_t(state.range(0))) text += "O Dr. Jo\xE3o comprou 12 casas, n\xE3o? ";
    // The sentence has 34 bytes: for 1024 the loop ends at 31 copies, 1054 bytes, and the cut
    // leaves only "O Dr" of the last one.
    text.resize(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TtsEngine::TextToLines(text, 1.0, 0.8));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TtsLongText)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

// The environment is set before any benchmark runs. Only AURIVA_PLATFORM keeps a value the caller
// gave; the others are overwritten, so that the user's home and settings play no part in the
// figures.
int main(int argc, char** argv) {
    ::setenv("AURIVA_PLATFORM", "headless", 0);
    ::setenv("AURIVA_HOME", AURIVA_DATA, 1);
    ::setenv("HOME", dir().c_str(), 1);
    ::setenv("AURIVA_WINDIR", (dir() / "win").c_str(), 1);
    put("win/AURIVA.INI", "");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code, a folder that cannot be removed does not throw and end a finished run
    // badly.
    std::error_code ec;
    fs::remove_all(dir(), ec);
    return 0;
}
