// The built-in voice's text side from the command line: the normalised text
// and the timed, pitched phoneme lines its synthesizer would be given.
#include "SayCommands.hpp"

#include "platform/desktop/Platform.hpp"
#include "tts/TtsEngine.hpp"
#include "tts/ZanfoBridge.hpp"
#include "tts/uttsPreproc.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// What parse found. An empty optional means the option was not given, so a pitch or speed of 0
// stays distinct from none; ok turns false only on a malformed number.
struct Options {
    std::optional<std::string> dir;
    std::optional<double> pitch, speed;
    std::string text;  // Windows-1252
    bool ok = true;
};

// With factors false, --pitch and --speed are ordinary words of the text. So is an option in last
// place, which has no value to take.
Options parse(const std::vector<std::string>& args, bool factors) {
    Options o;
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--dir" && hasValue) {
            o.dir = platform::utf8ToCp1252(args[++i]);
        } else if (factors && (a == "--pitch" || a == "--speed") && hasValue) {
            char* end = nullptr;
            double v = std::strtod(args[i + 1].c_str(), &end);
            // Refuses a value with no number at its start or with anything after it: "1.5" passes,
            // "1.5x" does not.
            if (end == args[i + 1].c_str() || *end) {
                std::fprintf(stderr, "auriva-say: %s precisa de um número\n", a.c_str());
                o.ok = false;
            }
            (a == "--pitch" ? o.pitch : o.speed) = v;
            // Skips the value even when it was refused, so that it is not taken as a word to
            // speak.
            ++i;
        } else {
            text += (text.empty() ? "" : " ") + a;
        }
    }
    o.text = platform::utf8ToCp1252(text);
    return o;
}

// The data file names as the bridge forms them from the settings (DIR, the
// voice's folder by default, plus BASE plus the extension); --dir replaces DIR.
std::string dataName(const Options& o, const char* extension) {
    // The bridge has to be initialized before its folder and base settings are read below.
    ZanfoBridge::initialize();
    std::string dir = o.dir ? *o.dir : ZanfoBridge::dataFolderSetting();
    // Either slash counts as an ending. An empty folder gets no separator, which would otherwise
    // turn the name into a path from the root.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir + ZanfoBridge::baseSetting() + extension;
}

bool loadAbbreviations(const Options& o) {
    if (uttsPreproc::LoadAbbreviations(dataName(o, ".abr"))) return true;
    std::fprintf(stderr, "%s\n", "Erro no arquivo de abreviaturas");
    return false;
}

void say(const std::string& text1252) { std::printf("%s\n", platform::cp1252ToUtf8(text1252).c_str()); }

int normalize(const std::vector<std::string>& args) {
    // No check of ok is needed here: with factors false, parse has no number to refuse.
    Options o = parse(args, false);
    if (!loadAbbreviations(o)) return 1;
    say(uttsPreproc::NormalizeText(o.text));
    return 0;
}

int phonemes(const std::vector<std::string>& args) {
    Options o = parse(args, true);
    if (!o.ok) return 1;
    // A returned value is the failure message, in Windows-1252, hence the conversion before it is
    // printed.
    if (const auto failure = TtsEngine::LoadTables(dataName(o, ".nrl"), dataName(o, ".exc"), dataName(o, ".abr"),
                                                   dataName(o, ".pro"), dataName(o, ".dfn"))) {
        std::fprintf(stderr, "%s\n", platform::cp1252ToUtf8(*failure).c_str());
        return 1;
    }
    // Without the option the factor is a neutral 1.0 and the bridge's conversion is not called.
    const double pitchFactor = o.pitch ? ZanfoBridge::pitchFactorOf(*o.pitch) : 1.0;
    const double durationFactor = o.speed ? ZanfoBridge::durationFactorOf(*o.speed) : 1.0;
    // Blank text succeeds with no output, but only after the tables have loaded, so a bad data
    // folder is still reported.
    if (uttsPreproc::trim(o.text).empty()) return 0;
    for (auto& l : TtsEngine::TextToLines(o.text, pitchFactor, durationFactor)) say(l);
    return 0;
}

}  // namespace

std::vector<say::Command> say::ttsCommands() {
    return {
        {"--tts-normalize", "--tts-normalize [--dir PASTA] TEXTO...", normalize},
        {"--tts-phonemes", "--tts-phonemes [--dir PASTA] [--pitch P --speed S] TEXTO...", phonemes},
    };
}
