// A whole page conversion beside cmark converting Markdown of the same size
// and structure, in one run. The page description has tens of thousands of
// lines and every marker; the Markdown has the same blocks in its own
// syntax. Both write their HTML to a file.
//   NaviraConversion: header and body conversion in process (headless backend).
//   NaviraProgram:    the navira program, dialogue and speech included (headless).
//   CmarkProgram:     the cmark program on the Markdown file.
// The ratios are printed at the end.
#include "pagegen/PageBody.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kBlocks = 2500;  // 14 lines each: 35000 lines

struct Files {
    fs::path dir, page, markdown, templ, keys;
    std::size_t pageLines = 0, pageBytes = 0, markdownBytes = 0;
};

// The mean time of each benchmark, by name.
using Seconds = std::map<std::string, double>;

void put(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

const Files& files() {
    static Files f = [] {
        Files f;
        f.dir = fs::temp_directory_path() / ("bench-pagegen-" + std::to_string(::getpid()));
        fs::create_directories(f.dir / "home");
        f.page = f.dir / "grande.PAG";
        f.markdown = f.dir / "grande.md";
        f.templ = fs::path(AURIVA_DATA) / "modelo.mdl";
        f.keys = f.dir / "keys.txt";
        std::string pag =
            "T\xC3\x8DTULO: P\xC3\xA1gina grande\r\nCABE\xC3\x87" "ALHO: Medida\r\nAUTOR: Banco\r\n"
            "EMAIL: banco@exemplo.br\r\n\r\n";
        std::string md = "# Medida\n\n";
        for (int i = 0; i < kBlocks; ++i) {
            std::string n = std::to_string(i);
            pag += "*Se\xC3\xA7\xC3\xA3o " + n + "\r\n";
            md += "## Se\xC3\xA7\xC3\xA3o " + n + "\n";
            pag += "#parte" + n + "\r\n";
            md += "<a name=\"parte" + n + "\"></a>\n";
            for (const char* t : {"Um par\xC3\xA1grafo de texto corrido, com acentos e v\xC3\xADrgulas, ",
                                  "que continua na linha seguinte e termina aqui."}) {
                pag += std::string(t) + n + "\r\n";
                md += std::string(t) + n + "\n";
            }
            pag += "\r\n";
            md += "\n";
            pag += "  Uma linha recuada por dois espa\xC3\xA7os.\r\n";
            md += "&nbsp;Uma linha recuada por dois espa\xC3\xA7os.\n\n";
            pag += ".Primeiro item da lista " + n + "\r\n.Segundo item da lista\r\n";
            md += "- Primeiro item da lista " + n + "\n- Segundo item da lista\n\n";
            pag += ">>\r\nUma cita\xC3\xA7\xC3\xA3o de uma linha.\r\n<<\r\n";
            md += "> Uma cita\xC3\xA7\xC3\xA3o de uma linha.\n\n";
            pag += "{http://exemplo.br/" + n + " Um link para fora}\r\n";
            md += "[Um link para fora](http://exemplo.br/" + n + ")\n\n";
            pag += "$foto" + n + ".jpg Uma foto$\r\n";
            md += "![Uma foto](foto" + n + ".jpg)\n\n";
            pag += "-----\r\n";
            md += "-----\n\n";
        }
        for (char c : pag) f.pageLines += c == '\n';
        f.pageBytes = pag.size();
        f.markdownBytes = md.size();
        put(f.page, pag);
        put(f.markdown, md);
        put(f.keys, "key Enter\nkey Enter\n");
        put(f.dir / "home" / "dummy", "");
        return f;
    }();
    return f;
}

void label(benchmark::State& state) {
    const Files& f = files();
    state.counters["lines"] = double(f.pageLines);
    state.counters["bytes"] = double(f.pageBytes);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.pageBytes));
}

void record(benchmark::State& state, Seconds& seconds, const std::string& name, double total) {
    if (state.iterations() > 0) seconds[name] = total / double(state.iterations());
}

int runProcess(const std::vector<std::string>& argv, const fs::path& out, bool headless) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(files().dir.c_str()) != 0) ::_exit(126);
        if (headless) {
            ::setenv("AURIVA_PLATFORM", "headless", 1);
            ::setenv("AURIVA_KEYS", files().keys.c_str(), 1);
            ::setenv("AURIVA_HOME", AURIVA_DATA, 1);
            ::setenv("HOME", (files().dir / "home").c_str(), 1);
            ::unsetenv("AURIVA_WINDIR");
            ::unsetenv("AURIVA_SCREEN");
            ::unsetenv("AURIVA_SOUNDLOG");
        }
        if (!out.empty() && !std::freopen(out.c_str(), "wb", stdout)) ::_exit(125);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void NaviraConversion(benchmark::State& state, Seconds& seconds) {
    const Files& f = files();
    fs::path out = f.dir / "grande-interno.htm";
    ::setenv("AURIVA_WINDIR", (f.dir / "home").c_str(), 1);  // no settings: defaults only
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto& p = PageState::page();
        if (!p.pageFile.open(f.page.string()) || !p.output.create(out.string())) {
            state.SkipWithError("cannot open the page files");
            return;
        }
        p.templatePath = f.templ.string();
        PageHeader::loadDefaults();
        PageHeader::readHeaderLines();
        PageBody::convertBody();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    label(state);
    record(state, seconds, "navira-conversion", total);
}

void NaviraProgram(benchmark::State& state, Seconds& seconds) {
    const Files& f = files();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (runProcess({NAVIRA_BIN, f.page.filename().string()}, "/dev/null", true) != 0) {
            state.SkipWithError("navira failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!fs::exists(f.dir / "grande.htm") || fs::file_size(f.dir / "grande.htm") < f.pageBytes) {
        state.SkipWithError("navira did not write the page");
        return;
    }
    label(state);
    record(state, seconds, "navira-program", total);
}

void CmarkProgram(benchmark::State& state, Seconds& seconds) {
    const Files& f = files();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (runProcess({"cmark", f.markdown.string()}, f.dir / "grande-cmark.html", false) != 0) {
            state.SkipWithError("cmark failed (is it installed?)");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    label(state);
    state.counters["bytes"] = double(f.markdownBytes);
    record(state, seconds, "cmark-program", total);
}


}  // namespace

int main(int argc, char** argv) {
    ::setenv("AURIVA_PLATFORM", "headless", 0);
    benchmark::Initialize(&argc, argv);
    Seconds seconds;
    using Run = void (*)(benchmark::State&, Seconds&);
    const std::pair<const char*, Run> benchmarks[] = {
        {"NaviraConversion", NaviraConversion}, {"NaviraProgram", NaviraProgram}, {"CmarkProgram", CmarkProgram}};
    for (auto [name, run] : benchmarks)
        benchmark::RegisterBenchmark(name, [run, &seconds](benchmark::State& state) { run(state, seconds); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Files& f = files();
    std::printf("\npage: %zu lines, %zu bytes; markdown: %zu bytes\n", f.pageLines, f.pageBytes, f.markdownBytes);
    if (seconds.count("cmark-program")) {
        double cmark = seconds["cmark-program"];
        for (const char* k : {"navira-conversion", "navira-program"})
            if (seconds.count(k))
                std::printf("%s / cmark-program = %.2f  (%.1f ms vs %.1f ms)\n", k, seconds[k] / cmark,
                            seconds[k] * 1e3, cmark * 1e3);
    }
    fs::remove_all(f.dir);
}
