// Everything the program can ask the installation for is there and has the
// form its reader expects.
#include "DataFolder.hpp"
#include "recvoice/LetterRules.hpp"
#include "recvoice/VoiceUnits.hpp"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace datatest;

namespace {

// Builds the key names for the five speeds by appending a digit, so "DIFONES" gives DIFONES1 to
// DIFONES5 in order. The settings and database tests all take their per-speed keys from here.
std::vector<std::string> speeds(const std::string& key) {
    std::vector<std::string> keys;
    for (int n = 1; n <= 5; ++n) keys.push_back(key + std::to_string(n));
    return keys;
}

}  // namespace

// A key written with an empty value counts as present, because ini() answers "\x01" only for an
// absent one. The test proves that each key exists, and says nothing of whether its value is
// usable.
TEST(Settings, EverySectionAndKeyIsPresent) {
    // Literals such as "CABE\xC7" "ALHO" are split on purpose: a hex escape takes in every hex
    // digit that follows, so without the break the A of ALHO would become part of the escape.
    std::map<std::string, std::vector<std::string>> keys = {
        {"NAVIRA", {"DIRNAVIRA", "ARQPAG", "MODELO", "TITULO", "CABE\xC7" "ALHO", "EMAIL", "AUTOR", "LOGOTIPO"}},
        {"POSTARA", {"ENDERUSUARIO", "NOMEUSUARIO"}},
        {"TRADUTOR", {"VELOCIDADE", "SAPI", "DIRLETRAS", "dirLetras", "DIRDIFONES"}},
        {"SERVFALA", {"VOZ", "VELOCIDADE", "TOM", "TIPOSAPI"}},
        {"AURIVA", {"PGMAURIVA", "PROG.HTM"}},
        {"ZANFOTTS", {"MBROLA_DB", "DIR", "BASE"}},
        {"VIDEO", {"TABCORES", "CORESFIXAS", "LENTO", "CORFUNDO", "CORLETRA", "AMPLIF", "FONTE", "LARGURALETRA",
                   "ALTURALETRA", "PESOLETRA", "CANTOTELA"}},
        {"BRAILLE", {"MODO"}},
    };
    // Nine names times five speeds add 45 keys to a section that operator[] creates on first use.
    // The loop below then treats it like the sections listed by hand.
    for (const char* k : {"DIFONES", "CORTEFON", "SOBRAFON", "INTERPAL", "CORTAFALA", "RAPIDINHO", "PAUSAPONTO",
                          "PAUSAVIRG", "PAUSADOISPONTOS"})
        for (auto& key : speeds(k)) keys["SINTETIZADOR"].push_back(key);
    for (auto& [section, list] : keys)
        for (auto& key : list) EXPECT_NE(ini(section, key), "\x01") << "[" << section << "] " << key;
}

// Goes beyond presence: folders and files named by the settings must exist once hostPath has
// turned them into paths of this machine, and the per-speed values must have the right form.
TEST(Settings, ValuesWorkAsShipped) {
    // The recorded voice alone, at the middle speed, in the installation's folders.
    EXPECT_EQ(ini("TRADUTOR", "SAPI").substr(0, 1), "N");
    EXPECT_EQ(ini("TRADUTOR", "VELOCIDADE"), "3");
    for (const char* key : {"DIRLETRAS", "DIRDIFONES"}) {
        const std::string folder = platform::hostPath(ini("TRADUTOR", key));
        EXPECT_TRUE(fs::is_directory(folder)) << key << " " << folder;
        // Inside the installation's data folder, wherever it is installed.
        const std::string canonical = fs::weakly_canonical(folder).string();
        // rfind with position 0 can match only at the start, so this is a "begins with" check.
        // Both sides go through weakly_canonical first; otherwise a ".." or a symbolic link in one
        // of them would make equal places compare as different.
        EXPECT_EQ(canonical.rfind(fs::weakly_canonical(data()).string(), 0), 0u) << key << " " << canonical;
    }
    EXPECT_TRUE(fs::is_directory(platform::hostPath(ini("NAVIRA", "DIRNAVIRA"))));
    EXPECT_TRUE(fs::is_regular_file(platform::hostPath(ini("NAVIRA", "MODELO"))));
    // The folder is optional, so its path is checked only when the folder is there. The DIR key
    // itself is required either way by the test above.
    if (fs::exists(data() / "zanfotts")) {
        EXPECT_TRUE(fs::is_directory(platform::hostPath(ini("ZANFOTTS", "DIR"))));
    }
    // Voice names fit the engine's 8 characters, and each speed has its own.
    std::set<std::string> names;
    // The set drops duplicates, which is how the size check after the loop finds a shared name:
    // two speeds with the same voice would leave 4 names instead of 5.
    for (auto& key : speeds("DIFONES")) {
        const std::string name = ini("SINTETIZADOR", key);
        EXPECT_LE(name.size(), 8u) << key;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
    // Numbers are whole decimal numbers: a stray character would silently change a default.
    for (const char* k : {"CORTEFON", "SOBRAFON", "INTERPAL", "PAUSAPONTO", "PAUSAVIRG", "PAUSADOISPONTOS"})
        for (auto& key : speeds(k)) {
            const std::string v = ini("SINTETIZADOR", key);
            // Needed beside the digit check, since find_first_not_of returns npos for an empty
            // string too and an empty value would pass as a number.
            EXPECT_FALSE(v.empty()) << key;
            EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << key << "=" << v;
        }
}

TEST(Template, HasTheThreeSectionsAndTheSixPlaceholders) {
    bool utf8 = false;
    // The file must be UTF-8 on disk, yet the markers below are compared with one byte per
    // accented letter (\xC7, \xD3). The test therefore relies on readTextFile handing back
    // Windows-1252 text and reporting the file's encoding only through the flag.
    auto text = platform::readTextFile((data() / "modelo.mdl").string(), &utf8);
    ASSERT_TRUE(text);
    EXPECT_TRUE(utf8);
    std::vector<std::string> lines;
    std::istringstream in(*text);
    for (std::string l; std::getline(in, l);) {
        // Markers are compared with whole lines, so a carriage return left by a CRLF ending would
        // keep every one of them from matching.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    // Each section: its marker alone on a line, once, and an end line after it.
    std::map<std::string, std::string> sections;
    for (const char* marker : {"<<<CABE\xC7" "ALHO>>>", "<<<T\xD3PICO>>>", "<<<ASSINATURA>>>"}) {
        auto at = std::find(lines.begin(), lines.end(), marker);
        ASSERT_NE(at, lines.end()) << marker;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), marker), 1) << marker;
        // All sections share the same end line, so the search starts at this section's marker;
        // starting at the top would find the end of the first section each time.
        auto end = std::find(at, lines.end(), "<<<FIM>>>");
        ASSERT_NE(end, lines.end()) << marker;
        std::string body;
        for (auto l = at + 1; l != end; ++l) {
            body += *l + "\n";
            // Only the first of each placeholder on a line is filled in.
            for (const char* p : {"[T\xCDTULO]", "[CABE\xC7" "ALHO]", "[T\xD3PICO]", "[EMAIL]", "[AUTOR]",
                                  "[LOGOTIPO]"}) {
                // Passes when the placeholder is absent from the line or when a second search,
                // begun one character after the first hit, finds nothing.
                auto first = l->find(p);
                EXPECT_TRUE(first == std::string::npos || l->find(p, first + 1) == std::string::npos) << *l;
            }
        }
        sections[marker] = body;
    }
    const std::string head = sections["<<<CABE\xC7" "ALHO>>>"];
    // A placeholder may stand in whichever section suits it, so its presence is looked for in the
    // three bodies joined together. The fixed HTML pieces below are tied to their own section.
    const std::string all = head + sections["<<<T\xD3PICO>>>"] + sections["<<<ASSINATURA>>>"];
    for (const char* p : {"[T\xCDTULO]", "[CABE\xC7" "ALHO]", "[T\xD3PICO]", "[EMAIL]", "[AUTOR]", "[LOGOTIPO]"})
        EXPECT_NE(all.find(p), std::string::npos) << p;
    // Position 0 means the doctype has to be on the line directly after the header marker, with no
    // blank line or space before it.
    EXPECT_EQ(head.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(head.find("<html lang=\"pt-BR\">"), std::string::npos);
    EXPECT_NE(head.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(head.find("<title>[T\xCDTULO]</title>"), std::string::npos);
    EXPECT_NE(head.find("alt=\""), std::string::npos);
    EXPECT_NE(sections["<<<T\xD3PICO>>>"].find("<h2>[T\xD3PICO]</h2>"), std::string::npos);
    EXPECT_NE(sections["<<<ASSINATURA>>>"].find("</html>"), std::string::npos);
}

// ---------------------------------------------------------------- recordings

namespace {

// Result of readWave. The samples are raw unsigned bytes with silence at 128, filled in only when
// ok is true; otherwise why holds the reason for the failure message.
struct Wave {
    bool ok = false;
    std::string why;
    std::string samples;
};

// The canonical form: a 44-byte header, PCM 8-bit mono 11025 Hz, data to the end.
Wave readWave(const fs::path& p) {
    Wave w;
    const std::string b = readBytes(p);
    // readBytes gives an empty string for a file it cannot open, so this one test covers missing
    // files too. It also guarantees that the header reads below stay inside the string and that a
    // good Wave has at least one sample. The comma expression sets the reason, then returns w with
    // ok still false.
    if (b.size() <= 44) return w.why = "missing or empty", w;
    if (b.compare(0, 4, "RIFF") || b.compare(8, 8, "WAVEfmt ") || b.compare(36, 4, "data"))
        return w.why = "not a canonical RIFF WAVE header", w;
    // Both sizes must account for the whole file, which rules out extra chunks after the data.
    // With 100 samples the file has 144 bytes, the RIFF size is 136 and the data size 100.
    if (le32(b, 4) != b.size() - 8 || le32(b, 40) != b.size() - 44) return w.why = "sizes do not match", w;
    if (le32(b, 16) != 16 || le16(b, 20) != 1 || le16(b, 22) != 1 || le32(b, 24) != 11025 ||
        le32(b, 28) != 11025 || le16(b, 32) != 1 || le16(b, 34) != 8)
        return w.why = "not PCM 8-bit mono 11025 Hz", w;
    w.samples = b.substr(44);
    w.ok = true;
    return w;
}

int peakOf(const std::string& s) {
    int p = 0;
    // The byte must be read as unsigned: where char is signed, values above 127 would turn
    // negative and give false distances. Silence gives 0, byte 255 gives 127 and byte 0 gives 128.
    for (unsigned char c : s) p = std::max(p, std::abs(int(c) - 128));
    return p;
}

// Returns bare names without folder or extension; callers add both. Words are cut to at most eight
// characters, underscore included, as in "_quatorz" or "_trilhoe", so a new name must be spelled
// as its file is.
std::vector<std::string> letterRecordings() {
    std::vector<std::string> names = {"_1"};
    // Every character with a Portuguese name: the printable ASCII ones and
    // the accented letters and signs of Windows-1252.
    for (int c = 32; c <= 126; ++c) names.push_back("_" + std::to_string(c));
    for (int c = 161; c <= 252; ++c) names.push_back("_" + std::to_string(c));
    for (const char* n : {"_zero", "_um", "_uma", "_dois", "_duas", "_tres", "_quatro", "_cinco", "_seis", "_sete",
                          "_oito", "_nove", "_dez", "_onze", "_doze", "_treze", "_quatorz", "_quinze", "_dezesse",
                          "_dezeset", "_dezoito", "_dezenov", "_vinte", "_trinta", "_quarent", "_cinquen",
                          "_sessent", "_setenta", "_oitenta", "_noventa", "_cem", "_cento", "_duzento", "_trezent",
                          "_quatroc", "_quinhen", "_seiscen", "_setecen", "_oitocen", "_novecen", "_mil", "_milhao",
                          "_milhoes", "_bilhao", "_bilhoes", "_trilhao", "_trilhoe", "_e"})
        names.push_back(n);
    for (const char* n : {"_Domingo", "_Segunda", "_Terca", "_Quarta", "_Quinta", "_Sexta", "_Sabado", "_Janeiro",
                          "_Feverei", "_Marco", "_Abril", "_Maio", "_Junho", "_Julho", "_Agosto", "_Setembr",
                          "_Outubro", "_Novembr", "_Dezembr", "_primeir", "_de", "_hora", "_horas", "_minuto",
                          "_minutos"})
        names.push_back(n);
    for (const char* n : {"_MENOS", "_DEL", "_FALACI", "_FALDLG", "_VELOC", "_APFCPO", "_APICPO", "_CPOAPA"})
        names.push_back(n);
    // The two alphabets differ only in letter case, and each name is asked for separately.
    for (int c = 'A'; c <= 'Z'; ++c) names.push_back("_FON" + std::to_string(c));
    for (int c = 'a'; c <= 'z'; ++c) names.push_back("_FON" + std::to_string(c));
    for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "X", "#"})
        names.push_back(std::string("dtmf_") + d);
    return names;
}

// Power of one frequency (Goertzel), for the telephone tones.
double power(const std::string& s, double hz) {
    // w is the angle the frequency advances per sample at 11025 Hz, and k the one coefficient the
    // recurrence needs. The result is a squared magnitude that grows with the length of the
    // recording, so compare values only within the same recording.
    const double w = 2 * M_PI * hz / 11025, k = 2 * std::cos(w);
    double a = 0, b = 0;
    for (unsigned char c : s) {
        const double x = (int(c) - 128) + k * a - b;
        b = a;
        a = x;
    }
    return a * a + b * b - k * a * b;
}

}  // namespace

TEST(Recordings, EveryNameThePlayerAsksForIsACanonicalLevelledWave) {
    const fs::path letters = platform::hostPath(ini("TRADUTOR", "DIRLETRAS"));
    std::vector<std::pair<fs::path, std::string>> files;
    for (auto& n : letterRecordings()) files.push_back({letters / (n + ".wav"), n});
    const fs::path messages = platform::hostPath(ini("NAVIRA", "DIRNAVIRA"));
    for (const char* n : {"INICIAL", "SINAL", "SAIDA"}) files.push_back({messages / (std::string(n) + ".wav"), n});
    for (auto& [path, name] : files) {
        Wave w = readWave(path);
        // This has to stop the test rather than just record a failure, because front() and back()
        // below need at least one sample.
        ASSERT_TRUE(w.ok) << name << ": " << w.why;
        // Sound, never clipped. How loud is a matter of loudness, not peak
        // (below): a steady tone peaks far lower than speech as loud as it.
        const int peak = peakOf(w.samples);
        EXPECT_GE(peak, 24) << name;
        // A peak of 125 keeps every byte between 3 and 253, short of both ends of the 8-bit range.
        EXPECT_LE(peak, 125) << name;
        // Trimmed: no more than 30 ms of silence at either end, edges at rest.
        EXPECT_LE(std::abs(int(std::uint8_t(w.samples.front())) - 128), 3) << name;
        EXPECT_LE(std::abs(int(std::uint8_t(w.samples.back())) - 128), 3) << name;
        // Silence here means the bytes 126 to 130, that is within 2 of the resting level. The
        // limit of 30 ms comes to 330 samples after integer division.
        const std::size_t first = w.samples.find_first_not_of("\x7E\x7F\x80\x81\x82");
        const std::size_t last = w.samples.find_last_not_of("\x7E\x7F\x80\x81\x82");
        // A recording made only of near-silent bytes would have no first loud sample, and the
        // length checks below would then work with npos.
        ASSERT_NE(first, std::string::npos) << name;
        EXPECT_LE(first, 11025u * 30 / 1000) << name << " starts with silence";
        EXPECT_LE(w.samples.size() - 1 - last, 11025u * 30 / 1000) << name << " ends with silence";
        // The number words are joined in a buffer of 30000 bytes, the rest in one of 64000.
        EXPECT_LE(w.samples.size(), name.rfind("dtmf", 0) == 0 || name[0] != '_' ? 64000u - 44u : 30000u) << name;
    }
}

// One loudness for all: the speech recordings within 3 dB of each other
// (2nd to 98th percentile), the tones and bells within 2 dB of the speech's
// median. Items shorter than the 400 ms gating block are measured whole.
TEST(Recordings, SpeechTonesAndBellsAreEquallyLoud) {
    const fs::path letters = platform::hostPath(ini("TRADUTOR", "DIRLETRAS"));
    const fs::path messages = platform::hostPath(ini("NAVIRA", "DIRNAVIRA"));
    auto lufs = [](const fs::path& p) {
        const Wave w = readWave(p);
        // An ASSERT cannot be used here, since it returns without a value and this lambda returns
        // a double.
        EXPECT_TRUE(w.ok) << p;
        std::vector<float> x;
        for (unsigned char c : w.samples) x.push_back((int(c) - 128) / 128.0f);
        // Integer division decides the path: 4410 samples are exactly 400 ms and get the gated
        // measurement, while 4409 count as 399 ms and are measured as a single window. Under 12
        // samples the result is 0, hence the minimum of 1 ms below.
        const unsigned long ms = x.size() * 1000 / 11025;
        ebur128_state* st = ebur128_init(1, 11025, EBUR128_MODE_I);
        if (ms < 400) ebur128_set_max_window(st, std::max(1ul, ms));
        ebur128_add_frames_float(st, x.data(), x.size());
        // If the measurement fails and leaves l alone, the recording counts as infinitely quiet
        // and cannot come out close to the median.
        double l = -HUGE_VAL;
        if (ms < 400) ebur128_loudness_window(st, std::max(1ul, ms), &l);
        else ebur128_loudness_global(st, &l);
        ebur128_destroy(&st);
        return l;
    };
    std::vector<double> speech;
    for (auto& n : letterRecordings()) speech.push_back(lufs(letters / (n + ".wav")));
    std::sort(speech.begin(), speech.end());
    // The positions come from integer arithmetic on the sorted list: with 300 recordings they are
    // 6 and 294, so a few outliers at each end do not decide the result.
    const double p2 = speech[speech.size() * 2 / 100], p98 = speech[speech.size() * 98 / 100];
    const double median = speech[speech.size() / 2];
    EXPECT_LE(p98 - p2, 3.0) << p2 << " … " << p98;
    std::vector<fs::path> signals;
    for (const char* k : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "X", "#"})
        signals.push_back(letters / (std::string("dtmf_") + k + ".wav"));
    for (const char* n : {"INICIAL", "SINAL", "SAIDA"}) signals.push_back(messages / (std::string(n) + ".wav"));
    for (auto& p : signals) EXPECT_NEAR(lufs(p), median, 2.0) << p;
}

TEST(Recordings, TelephoneTonesAreTheirTwoFrequencies) {
    const double low[] = {697, 770, 852, 941}, high[] = {1209, 1336, 1477};
    // Each pair is an index into low and high, not a frequency: "8" is {2, 1}, so 852 and 1336 Hz.
    // "X" sits at 941 and 1209 Hz, the place of the star key.
    const std::map<std::string, std::pair<int, int>> keys = {
        {"1", {0, 0}}, {"2", {0, 1}}, {"3", {0, 2}}, {"4", {1, 0}}, {"5", {1, 1}}, {"6", {1, 2}},
        {"7", {2, 0}}, {"8", {2, 1}}, {"9", {2, 2}}, {"X", {3, 0}}, {"0", {3, 1}}, {"#", {3, 2}}};
    const fs::path letters = platform::hostPath(ini("TRADUTOR", "DIRLETRAS"));
    for (auto& [key, rc] : keys) {
        Wave w = readWave(letters / ("dtmf_" + key + ".wav"));
        ASSERT_TRUE(w.ok) << key;
        // Both its frequencies stand far above every other key's.
        const double weakest = std::min(power(w.samples, low[rc.first]), power(w.samples, high[rc.second]));
        for (int r = 0; r < 4; ++r)
            if (r != rc.first) {
                EXPECT_GT(weakest, 50 * power(w.samples, low[r])) << key << " row " << r;
            }
        for (int c = 0; c < 3; ++c)
            if (c != rc.second) {
                EXPECT_GT(weakest, 50 * power(w.samples, high[c])) << key << " column " << c;
            }
        EXPECT_GE(w.samples.size(), 11025u / 10) << key << " is shorter than 100 ms";
    }
}

// ---------------------------------------------------------------- recorded voice

TEST(RecordedVoice, RulesAndExceptionsLoadWithEveryRuleReachable) {
    const fs::path dir = platform::hostPath(ini("TRADUTOR", "DIRDIFONES"));
    // Loading comes first and must succeed, because ruleCount() and exceptionCount() at the end
    // report what these calls left in LetterRules.
    ASSERT_TRUE(LetterRules::loadLetterRules((dir / "regras.rgr").string()));
    ASSERT_TRUE(LetterRules::loadLetterExceptions((dir / "portug.exc").string()));
    // Each line is a rule, and rules of one first letter stand together:
    // the loader chains a rule to the line before it, so a stray one would
    // swallow the rest of another letter's list.
    std::istringstream in(readBytes(dir / "regras.rgr"));
    std::set<char> closed;
    char current = 0;
    std::size_t count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        // Each search starts where the previous one ended, so the signs must come in the order
        // "(", ")", "=". A blank line has none of them and fails the check below.
        const auto open = line.find('('), close = line.find(')', open), eq = line.find('=', close);
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos && eq != std::string::npos) << line;
        ASSERT_GT(close, open + 1) << line;
        const char first = line[open + 1];
        // The range runs from space to underscore, so it takes in capitals, digits and punctuation
        // but no small or accented letters.
        EXPECT_TRUE(first >= 32 && first <= 95) << line;
        EXPECT_LE(close - open - 1, 5u) << line;
        EXPECT_LE(open, 5u) << line;
        EXPECT_LE(eq - close - 1, 5u) << line;
        // The bar is required as well: without it find returns npos, and the unsigned subtraction
        // gives a huge length that exceeds 11.
        EXPECT_LE(line.find('|', eq) - eq - 1, 11u) << line;
        if (first != current) {
            // For first letters A, A, B, A, the change to B puts A in closed, and the last A is
            // then reported as split. The initial 0 in current is inserted too, but cannot match a
            // letter.
            EXPECT_FALSE(closed.count(first)) << "rules for " << first << " are split: " << line;
            closed.insert(current);
            current = first;
        }
    }
    EXPECT_EQ(LetterRules::ruleCount(), count);
    EXPECT_GT(LetterRules::exceptionCount(), 0u);
}

TEST(RecordedVoice, EveryDatabaseIsASortedIndexOverItsSamples) {
    const fs::path dir = platform::hostPath(ini("TRADUTOR", "DIRDIFONES"));
    std::set<std::string> firstNames;
    for (auto& key : speeds("DIFONES")) {
        const std::string base = (dir / ini("SINTETIZADOR", key)).string();
        const std::string ind = readBytes(base + ".IND");
        const std::size_t dif = readBytes(base + ".DIF").size();
        ASSERT_GT(ind.size(), 0u) << base;
        EXPECT_EQ(ind.size() % 15, 0u) << base;
        VoiceUnits::VoiceIndex index;
        ASSERT_TRUE(VoiceUnits::loadVoiceIndex(base + ".IND", index));
        // The pieces must follow each other without gaps or overlaps. Counts of 400 and 350 need
        // offsets 0 and 400 and leave 750 here, which has to be the size of the .DIF file in
        // bytes.
        std::uint32_t expectedOffset = 0;
        std::set<std::string> names;
        for (std::size_t i = 0; i < index.records.size(); ++i) {
            const auto& r = index.records[i];
            EXPECT_EQ(r.name[0], '$') << r.name;
            EXPECT_LE(r.name.size(), 8u) << r.name;
            EXPECT_EQ(r.name.find_first_not_of("$ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << r.name;
            if (i > 0) {
                // Strictly less, so a duplicate name fails as well as one out of order.
                EXPECT_LT(index.records[i - 1].name, r.name) << "index out of order at " << r.name;
            }
            EXPECT_GT(r.count, 0) << r.name;
            EXPECT_EQ(r.offset, expectedOffset) << r.name;
            expectedOffset = r.offset + r.count;
            EXPECT_NE(index.find(r.name), nullptr) << r.name;
            names.insert(r.name);
        }
        EXPECT_EQ(expectedOffset, dif) << base;
        // Every speed speaks with the same pieces.
        if (firstNames.empty()) firstNames = names;
        EXPECT_EQ(names, firstNames) << base;
    }
}

TEST(TextToSpeechData, EveryAuthoredFileIsInstalled) {
    const fs::path source = fs::path(AURIVA_SOURCE_DATA) / "zanfotts";
    // The skip leaves the test at once, so the two files checked at the end are not compared
    // either.
    if (!fs::exists(source)) GTEST_SKIP() << "no built-in text-to-speech data yet";
    for (auto& f : fs::directory_iterator(source)) {
        if (!f.is_regular_file()) continue;
        const fs::path installed = data() / "zanfotts" / f.path().filename();
        // Compares contents, not just existence, so an outdated copy fails too. The check runs
        // from source to installation only: additional installed files go unnoticed.
        EXPECT_EQ(readBytes(installed), readBytes(f.path())) << installed;
    }
    for (const char* f : {"fonemas.tsv", "registro.txt"})
        if (fs::exists(fs::path(AURIVA_SOURCE_DATA) / f)) {
            EXPECT_EQ(readBytes(data() / f), readBytes(fs::path(AURIVA_SOURCE_DATA) / f)) << f;
        }
}
