// Whole page conversions beside cmark converting Markdown of the same size
// and structure, in one run. The page descriptions (10 MB, 1 MB, empty) have
// every marker and a topic every 14 lines; the Markdown has the same blocks
// in its own syntax. Both write their HTML to a file.
//   NaviraProgram/SIZE: the navira program, dialogue and speech included (headless).
//   CmarkProgram/SIZE:  the cmark program on the Markdown file.
//   NaviraProgram/1MB-111KB-template: the same 1 MB page with a large template.
//   NaviraConversion/10MB: header and body conversion in process.
// The ratios are printed at the end: 10 MB whole processes; 1 MB less each
// program's empty run; the empty page alone is our start-up.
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
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// One size of page: the description, the same content as Markdown, and the
// numbers that label them.
struct Pages {
    fs::path page, markdown;
    std::size_t pageLines = 0, pageBytes = 0, markdownBytes = 0, topics = 0;
};

// Everything on disk that the benchmarks share, built once by files(). The keys of `sizes` are
// also the suffixes of the names under which the mean times are kept.
struct Files {
    fs::path dir, templ, bigTemplate, keys;
    std::map<std::string, Pages> sizes;  // "10MB", "1MB", "empty"
};

// The mean time of each benchmark, by name.
using Seconds = std::map<std::string, double>;

// Binary mode keeps the \r\n of the pages as written, and the stream closes on return, so a child
// process started afterwards finds the whole text.
void put(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Blocks of 14 lines with every marker, repeated to about `bytes` of description.
Pages makePages(const fs::path& dir, const std::string& name, std::size_t bytes) {
    Pages f;
    f.page = dir / (name + ".PAG");
    f.markdown = dir / (name + ".md");
    std::string pag, md;
    if (bytes > 0) {
        // The literal is split before ALHO because a hex escape takes every hex digit after it,
        // and the A would be read as part of \x87.
        pag = "T\xC3\x8DTULO: P\xC3\xA1gina grande\r\nCABE\xC3\x87" "ALHO: Medida\r\nAUTOR: Banco\r\n"
              "EMAIL: banco@exemplo.br\r\n\r\n";
        md = "# Medida\n\n";
    }
    // The size is tested only before a block, so the page overshoots `bytes` by less than one
    // block; with 0 the loop never runs and both files stay empty. The five header lines come on
    // top of the blocks: 3 topics make 5 + 3 * 14 = 47 lines.
    for (int i = 0; pag.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        ++f.topics;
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
        // Markdown drops up to three leading spaces of a paragraph, so the indent is written as an
        // entity.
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
        // The empty line that ends the image above matters: dashes directly under text would turn
        // that text into a heading instead of drawing a rule.
        md += "-----\n\n";
    }
    for (char c : pag) f.pageLines += c == '\n';
    f.pageBytes = pag.size();
    f.markdownBytes = md.size();
    put(f.page, pag);
    put(f.markdown, md);
    return f;
}

// Built on the first call and kept for the whole run. Each benchmark calls this before its timed
// loop, so writing the pages is not timed, and the returned reference stays valid because the
// object is static.
const Files& files() {
    static Files f = [] {
        Files f;
        f.dir = fs::temp_directory_path() / ("bench-pagegen-" + std::to_string(::getpid()));
        fs::create_directories(f.dir / "home");
        f.templ = fs::path(AURIVA_DATA) / "modelo.mdl";
        f.keys = f.dir / "keys.txt";
        f.sizes["10MB"] = makePages(f.dir, "dez", 10u << 20);
        f.sizes["1MB"] = makePages(f.dir, "um", 1u << 20);
        f.sizes["empty"] = makePages(f.dir, "vazia", 0);
        // A template of 111 KB: comments after its sections, as a large site's template may have.
        std::ifstream in(f.templ, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string big((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (big.size() < 111 * 1024) big += "<!-- coment\xC3\xA1rio do modelo que ocupa espa\xC3\xA7o -->\n";
        f.bigTemplate = f.dir / "grande.mdl";
        put(f.bigTemplate, big);
        put(f.keys, "key Enter\nkey Enter\n");
        put(f.dir / "home" / "dummy", "");
        // Settings of our own: the shipped ones and, for one run, the big template.
        fs::create_directories(f.dir / "ini-big");
        std::ifstream ini(fs::path(AURIVA_DATA) / "AURIVA.INI", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
        // The first MODELO of the file is the one read: it is replaced where it stands.
        const std::string key = "\nMODELO=";
        // The line break in the key makes it match only at the start of a line. With
        // "\nMODELO=a.mdl\r\n" found at 0, the value starts at 8 and the \r stands at 13, so 13 -
        // 0 - 8 = 5 characters are replaced. If no line break follows, replace cuts the count at
        // the end of the text.
        if (std::size_t at = text.find(key); at != std::string::npos)
            text.replace(at + key.size(), text.find_first_of("\r\n", at + key.size()) - at - key.size(),
                         f.bigTemplate.string());
        else
            text += "\r\n[NAVIRA]\r\nMODELO=" + f.bigTemplate.string() + "\r\n";
        put(f.dir / "ini-big" / "AURIVA.INI", text);
        return f;
    }();
    return f;
}

void label(benchmark::State& state, const Pages& p, std::size_t bytes) {
    state.counters["lines"] = double(p.pageLines);
    state.counters["topics"] = double(p.topics);
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// The library may call a benchmark several times while it settles the iteration count; each call
// overwrites the entry, so the last one stays. A total of 0.6 s over 4 iterations is stored as
// 0.15 s.
void record(benchmark::State& state, Seconds& seconds, const std::string& name, double total) {
    if (state.iterations() > 0) seconds[name] = total / double(state.iterations());
}

// Runs argv in the shared folder and waits for it. The result is the exit code, or -1 when a
// signal ended the program; 125, 126 and 127 also come from the child itself when the redirection,
// the chdir or the exec fails. Callers must have called files() first, since a first call in the
// child would build a second set under the child's own process id.
int runProcess(const std::vector<std::string>& argv, const fs::path& out, bool headless,
               const fs::path& settings = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(files().dir.c_str()) != 0) ::_exit(126);
        if (headless) {
            ::setenv("AURIVA_PLATFORM", "headless", 1);
            ::setenv("AURIVA_KEYS", files().keys.c_str(), 1);
            ::setenv("AURIVA_HOME", AURIVA_DATA, 1);
            ::setenv("HOME", (files().dir / "home").c_str(), 1);
            // The child inherits this process's environment, where NaviraConversion sets
            // AURIVA_WINDIR, so an empty `settings` has to remove the variable and not just leave
            // it alone.
            if (settings.empty()) ::unsetenv("AURIVA_WINDIR");
            else ::setenv("AURIVA_WINDIR", settings.c_str(), 1);
            ::unsetenv("AURIVA_SCREEN");
            ::unsetenv("AURIVA_SOUNDLOG");
        }
        // Done before the exec because the new program keeps the descriptor of stdout and so
        // writes to the file without being told of it.
        if (!out.empty() && !std::freopen(out.c_str(), "wb", stdout)) ::_exit(125);
        // execvp wants a null-terminated array of writable pointers; they point into argv's
        // strings, which live until the exec replaces the process.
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
    const Pages& pages = f.sizes.at("10MB");
    fs::path out = f.dir / "grande-interno.htm";
    ::setenv("AURIVA_WINDIR", (f.dir / "home").c_str(), 1);  // no settings: defaults only
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The PageHeader and PageBody calls take no arguments: they work on this shared page, so
        // the files and the template path must be set on it before them.
        auto& p = PageState::page();
        if (!p.pageFile.open(pages.page.string()) || !p.output.create(out.string())) {
            state.SkipWithError("cannot open the page files");
            return;
        }
        p.templatePath = f.templ.string();
        PageHeader::loadDefaults();
        PageHeader::readHeaderLines();
        PageBody::convertBody();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    label(state, pages, pages.pageBytes);
    record(state, seconds, "navira-conversion-10MB", total);
}

void NaviraProgram(benchmark::State& state, Seconds& seconds, const std::string& size, bool bigTemplate) {
    const Files& f = files();
    const Pages& pages = f.sizes.at(size);
    const fs::path settings = bigTemplate ? f.dir / "ini-big" : fs::path();
    const fs::path html = fs::path(pages.page).replace_extension(".htm");
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Only the file name is passed, which resolves because the child changes to the folder of
        // the pages.
        if (runProcess({NAVIRA_BIN, pages.page.filename().string()}, "/dev/null", true, settings) != 0) {
            state.SkipWithError("navira failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // An exit code of 0 alone is not taken as success: the HTML must exist and be at least as long
    // as the description. For the empty page the limit is 0, so only existence counts.
    if (!fs::exists(html) || fs::file_size(html) < pages.pageBytes) {
        state.SkipWithError("navira did not write the page");
        return;
    }
    label(state, pages, pages.pageBytes);
    record(state, seconds, "navira-" + size + (bigTemplate ? "-big-template" : ""), total);
}

void CmarkProgram(benchmark::State& state, Seconds& seconds, const std::string& size) {
    const Files& f = files();
    const Pages& pages = f.sizes.at(size);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // cmark writes its HTML to standard output, so runProcess sends that to a file to make
        // both programs pay for writing one.
        if (runProcess({"cmark", pages.markdown.string()}, f.dir / "cmark.html", false) != 0) {
            state.SkipWithError("cmark failed (is it installed?)");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    label(state, pages, pages.markdownBytes);
    record(state, seconds, "cmark-" + size, total);
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("AURIVA_PLATFORM", "headless", 0);
    benchmark::Initialize(&argc, argv);
    Seconds seconds;
    // Real time is used because most of these benchmarks work in child processes, whose processor
    // time is not counted as this one's. An `iterations` of 0 leaves the count to the library.
    auto add = [&](const std::string& name, std::function<void(benchmark::State&)> run, int iterations) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (iterations > 0) b->Iterations(iterations);
    };
    // Whole processes, each beside its peer; the empty page is our start-up alone.
    for (const char* size : {"empty", "1MB", "10MB"}) {
        const int iterations = std::string(size) == "10MB" ? 5 : 0;
        add(std::string("NaviraProgram/") + size,
            [&seconds, size](benchmark::State& s) { NaviraProgram(s, seconds, size, false); }, iterations);
        add(std::string("CmarkProgram/") + size,
            [&seconds, size](benchmark::State& s) { CmarkProgram(s, seconds, size); }, iterations);
    }
    add("NaviraProgram/1MB-111KB-template",
        [&seconds](benchmark::State& s) { NaviraProgram(s, seconds, "1MB", true); }, 0);
    add("NaviraConversion/10MB", [&seconds](benchmark::State& s) { NaviraConversion(s, seconds); }, 5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Files& f = files();
    for (auto& [size, p] : f.sizes)
        std::printf("%-5s page: %zu lines, %zu topics, %zu bytes; markdown: %zu bytes\n", size.c_str(), p.pageLines,
                    p.topics, p.pageBytes, p.markdownBytes);
    // A filter or a failed run leaves entries out of `seconds`; operator[] would add them as 0 and
    // the ratios would be meaningless, so each result is printed only when its keys are present.
    auto has = [&](std::initializer_list<const char*> keys) {
        for (auto k : keys)
            if (!seconds.count(k)) return false;
        return true;
    };
    if (has({"navira-empty"}))
        std::printf("start-up (empty page, whole process): %.1f ms (goal: at most 10 ms)\n",
                    seconds["navira-empty"] * 1e3);
    // With inputs of about the same size the throughput ratio is the inverse of the time ratio: 50
    // ms against cmark's 100 ms prints 2.00x.
    if (has({"navira-10MB", "cmark-10MB"}))
        std::printf("10 MB: navira %.1f ms, cmark %.1f ms: %.2fx cmark's throughput (goal: 2x)\n",
                    seconds["navira-10MB"] * 1e3, seconds["cmark-10MB"] * 1e3,
                    seconds["cmark-10MB"] / seconds["navira-10MB"]);
    if (has({"navira-1MB", "cmark-1MB", "navira-empty", "cmark-empty"})) {
        // Each program's own empty run is taken off first: 30 - 5 = 25 ms against 55 - 5 = 50 ms
        // prints 2.00x.
        double ours = seconds["navira-1MB"] - seconds["navira-empty"];
        double theirs = seconds["cmark-1MB"] - seconds["cmark-empty"];
        std::printf("1 MB less an empty page: navira %.2f ms, cmark %.2f ms: %.2fx cmark's throughput (goal: 2x)\n",
                    ours * 1e3, theirs * 1e3, theirs / ours);
        std::printf("1 MB whole: navira %.1f ms, cmark %.1f ms\n", seconds["navira-1MB"] * 1e3,
                    seconds["cmark-1MB"] * 1e3);
    }
    if (has({"navira-1MB", "navira-1MB-big-template"}))
        std::printf("1 MB with a 111 KB template: %.1f ms (with the shipped one: %.1f ms)\n",
                    seconds["navira-1MB-big-template"] * 1e3, seconds["navira-1MB"] * 1e3);
    fs::remove_all(f.dir);
}
