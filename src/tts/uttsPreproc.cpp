/*
 * Turns Windows-1252 text into words that can be read aloud: numbers become number words, known
 * abbreviations their expansions, and symbols and vowelless words the names of their characters.
 * NormalizeText walks the text once and passes its position by reference to ReadNumber and
 * ReadLetters, which move it past what they took. Positions count from 1, and looking outside the
 * text gives -1. The word tables are fixed, while the abbreviations are module state that has to
 * be loaded before normalizing if they are to be expanded.
 */
#include "uttsPreproc.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

#include <array>
#include <vector>

namespace uttsPreproc {

namespace {

// Texts here are already Windows-1252, one byte per letter. The number arrays are indexed by
// digit, and charNames by character code; a code without a name holds an empty string.
struct Tables {
    std::array<std::string, 256> charNames;
    std::array<std::string, 10> units, teens, tens, hundreds;
    std::array<std::string, 10> ordUnits, ordTens, ordHundreds;
    std::string cem, thousandth, virgula;
};

// Only the abbreviations can be reset; the word tables live outside this state.
struct State {
    std::vector<TAbreviatura> abbreviations;
};

State& state() { return platform::moduleState<State>(reset); }

Tables buildTables() {
    Tables t;
    static const char* const low[] = {
        "espaço", "exclamação", "aspas", "sustenido", "cifrão", "porcento", "é comercial", "apóstrofo",
        "abre parênteses", "fecha parênteses", "asterisco", "mais", "vírgula", "traço", "ponto", "barra",
        "zéro", "um", "dois", "três", "quatro", "cinco", "seis", "séte", "oito", "nóve",
        "dois pontos", "ponto e vírgula", "menor que", "igual", "maior que", "interrogação", "arrôba",
        "a", "bê", " sê", " dê", "é", "éfe", "jê", "agá", "i", "jóta", "cá", "éle", "ême", "êne", "ó",
        "pê", "quê", "érre", "ésse", "tê", "u", "vê", "dábliu", "xis", "ípsilon", "zê",
        "abre colchete", "barra invertida", "fecha colchete", "circunflexo", "sublinhado", "crase"};
    // The list starts at code 32, so 'A' (65) takes entry 33. The order of the list is therefore
    // the order of the codes, and an entry added or removed would shift every name after it.
    for (int c = 32; c <= 96; ++c) t.charNames[c] = w1252(low[c - 32]);
    // Lower-case letters share the names of the capitals 32 codes below, so this has to follow the
    // loop that fills those.
    for (int c = 97; c <= 122; ++c) t.charNames[c] = t.charNames[c - 32];
    // Two lower-case letters are named as a word rather than after the capital.
    t.charNames[106] = "jota";
    t.charNames[110] = "ene";
    t.charNames[123] = "abre chave";
    t.charNames[124] = "barra vertical";
    t.charNames[125] = "fecha chave";
    t.charNames[126] = "til";
    static const char* const high[] = {
        "exclamação reversa", "centavos de dólar", "libras", "símbolo de moeda", "iene",
        "barra interrompida", "parágrafo", "trema", "copyright", "ordinal feminino", "Aspas esquerdas",
        "negação", "hífen", "Marca registrada", "mácron", "grau", "mais ou menos", "elevado ao quadrado",
        "elevado ao cubo", "acento agudo", "mi", "pi", "ponto no meio", "cedilha", "expoente um",
        "ordinal masculino", "aspas direitas", "um quarto", "um meio", "três quartos",
        "interrogação reversa", "A grave", "A agudo", "A circunflexo", "A com til", "A com trema",
        "A bola", "A É", "Cê cedilha", "É grave", "É agudo", "É circunflexo", "É com trema", "I grave",
        "I agudo", "I circunflexo", "I com trema", "Dê cortado", "N com til", "Ó grave", "Ó agudo",
        "Ó circunflexo", "Ó com til", "Ó tremado", "vezes", "Ó cortado", "U grave", "U agudo",
        "U circunflexo", "U com trema"};
    // Same scheme from code 161: 192 takes entry 31, "A grave".
    for (int c = 161; c <= 220; ++c) t.charNames[c] = w1252(high[c - 161]);
    for (int c = 224; c <= 252; ++c) t.charNames[c] = t.charNames[c - 32];

    static const char* const un[] = {"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
    static const char* const te[] = {"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
    // Entries 0 and 1 are empty because GroupWords reads 10 to 19 from the teens.
    static const char* const tn[] = {"", "", "vinte", "trinta", "quarenta", "cinqüenta", "sessenta", "setenta", "oitenta", "noventa"};
    static const char* const hu[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
    static const char* const ou[] = {"", "primeiro", "segundo", "terceiro", "quarto", "quinto", "sexto", "sétimo", "oitavo", "nono"};
    static const char* const ot[] = {"", "décimo", "vigésimo", "trigésimo", "quadragésimo", "quinquagésimo", "sexagésimo", "septuagésimo", "octagésimo", "nonagésimo"};
    static const char* const oh[] = {"", "centésimo", "ducentésimo", "tricentésimo", "quadrigentésimo", "quingentésimo", "seiscentésimo", "septigentésimo", "octigentésimo", "nongentésimo"};
    for (int d = 0; d < 10; ++d) {
        t.units[d] = w1252(un[d]);
        t.teens[d] = w1252(te[d]);
        t.tens[d] = w1252(tn[d]);
        t.hundreds[d] = w1252(hu[d]);
        t.ordUnits[d] = w1252(ou[d]);
        t.ordTens[d] = w1252(ot[d]);
        t.ordHundreds[d] = w1252(oh[d]);
    }
    // Kept apart because 100 alone is "cem", while 101 to 199 begin with "cento".
    t.cem = "cem";
    t.thousandth = w1252("milésimo");
    // The final space is needed: NormalizeText puts the decimals right after it.
    t.virgula = w1252("vírgula ");
    return t;
}

// The names never change; they are built at the first use.
const Tables& tables() {
    static const Tables t = buildTables();
    return t;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The character at a 1-based position, or -1 outside the text.
int at(const std::string& text, std::size_t p) {
    // The -1 lets callers look several characters ahead without testing the length. The cast keeps
    // codes from 128 up positive, so that none of them is taken for the end.
    return p >= 1 && p <= text.size() ? static_cast<unsigned char>(text[p - 1]) : -1;
}

// These go to the output unchanged, as punctuation rather than as spoken names.
bool isPassThrough(int c) {
    switch (c) {
    case ' ': case '!': case '(': case ')': case ',': case '.': case ':': case ';': case '?': return true;
    default: return false;
    }
}

}  // namespace

std::string w1252(const char* utf8) { return platform::utf8ToCp1252(utf8); }

bool isLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // Folds the accented lower-case letters onto their capitals, so that one list serves both: 227
    // is tested as 195. Accented letters outside the list, such as 200, do not count as letters,
    // and NormalizeText names them instead.
    unsigned char u = c >= 224 ? c - 32 : c;
    switch (u) {
    case 192: case 193: case 194: case 195: case 199: case 201: case 202: case 204: case 205:
    case 209: case 211: case 212: case 213: case 217: case 218: case 220: return true;
    default: return false;
    }
}

// Accepts either case. Everything that is not a consonant gives false, accented vowels and digits
// included, so false alone does not mean a vowel; Y and W count as consonants, as do 199 and 209
// (C with cedilla and N with tilde).
bool isConsonant(unsigned char c) {
    unsigned char u = upperChar(c);
    if (u >= 'A' && u <= 'Z') return u != 'A' && u != 'E' && u != 'I' && u != 'O' && u != 'U';
    return u == 199 || u == 209;
}

unsigned char upperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // 247 is the division sign, which has no capital; 32 below it lies the multiplication sign.
    if (c >= 224 && c <= 254 && c != 247) return c - 32;
    // The few letters between 128 and 159 have their pairs 16 apart, and 255 pairs with 159.
    if (c == 154 || c == 156 || c == 158) return c - 16;
    if (c == 255) return 159;
    return c;
}

unsigned char lowerChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Leaves out 215, the multiplication sign, for the same reason upperChar leaves out 247.
    if (c >= 192 && c <= 222 && c != 215) return c + 32;
    if (c == 138 || c == 140 || c == 142) return c + 16;
    if (c == 159) return 255;
    return c;
}

std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(upperChar(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(lowerChar(static_cast<unsigned char>(c)));
    return text;
}

// Strips every code up to 32, so tabs and other control characters go as well as spaces. The casts
// keep accented letters, which may be negative as char, from being stripped.
std::string trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return text.substr(b, e - b);
}

std::string CharName(char c) { return tables().charNames[static_cast<unsigned char>(c)]; }

// Reads the first three characters, which must be digits; a shorter string or "000" gives an empty
// text. "121" gives "cento e vinte e um", "115" gives "cento e quinze", and "005" just "cinco".
std::string GroupWords(const std::string& d) {
    const Tables& t = tables();
    if (d.size() < 3 || d == "000") return "";
    if (d == "100") return t.cem;
    int d1 = d[0] - '0', d2 = d[1] - '0', d3 = d[2] - '0';
    std::string words;
    if (d1 != 0) {
        words = t.hundreds[d1];
        if (d2 == 0 && d3 == 0) return words;
        words += " e ";
    }
    if (d2 == 1) return words + t.teens[d3];
    if (d2 != 0) {
        words += t.tens[d2];
        if (d3 == 0) return words;
        words += " e ";
    }
    if (d3 > 0) words += t.units[d3];
    return words;
}

std::string CardinalWords(std::uint64_t value) {
    if (value == 0) return "zero";
    static const char* const singular[] = {"trilhão ", "bilhão ", "milhão ", "mil ", nullptr};
    static const char* const plural[] = {"trilhões ", "bilhões ", "milhões ", "mil ", nullptr};
    // Keeps the lowest fifteen digits, which fill the five groups of three below: trillions,
    // billions, millions, thousands and units.
    value %= 1000000000000000ULL;
    std::string digits(15, '0');
    for (int i = 14; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    std::string words[5];
    int last = 0;
    for (int i = 0; i < 5; ++i) {
        std::string group = digits.substr(i * 3, 3);
        words[i] = GroupWords(group);
        // The scale word is singular only for a group of exactly 001; an empty group gets none.
        // The units group has no scale word, hence the null that ends both lists.
        if (singular[i] && group != "000") words[i] += " " + w1252(group == "001" ? singular[i] : plural[i]);
        if (!words[i].empty()) last = i;
    }
    std::string result, conj;
    for (int i = 0; i <= last; ++i) {
        // Only the last group with words is joined by "e": 1234567 gives "um milhão duzentos e
        // trinta e quatro mil e quinhentos e sessenta e sete". With a single group conj is still
        // empty, so nothing precedes it.
        if (i == last && !words[i].empty()) result += conj + words[i];
        else result += words[i];
        if (!words[i].empty()) conj = "e ";
    }
    // One thousand is read "mil", never "um mil".
    if (result.rfind("um mil", 0) == 0 && result.rfind("um milh", 0) != 0) result.erase(0, 3);
    return result;
}

// Puts one ordinal word per nonzero digit, so 21 with 'f' gives "vigésima primeira". From 2000 on
// the number is read as a cardinal, and the gender no longer matters.
std::string OrdinalWords(std::uint64_t value, char gender) {
    if (value >= 2000) return CardinalWords(value);
    if (value == 0) return "zero";
    const Tables& t = tables();
    auto form = [&](std::string w) {
        // Each ordinal in the tables ends in a one-byte "o", so swapping the last byte makes the
        // feminine.
        if (gender == 'f' && !w.empty()) w.back() = 'a';
        return w;
    };
    std::vector<std::string> parts;
    if (value / 1000 % 10) parts.push_back(form(t.thousandth));
    if (value / 100 % 10) parts.push_back(form(t.ordHundreds[value / 100 % 10]));
    if (value / 10 % 10) parts.push_back(form(t.ordTens[value / 10 % 10]));
    if (value % 10) parts.push_back(form(t.ordUnits[value % 10]));
    std::string result;
    for (auto& p : parts) result += (result.empty() ? "" : " ") + p;
    return result;
}

// Expects p on a digit and leaves it on the first character not used. What follows the digits
// decides between cardinal and ordinal.
std::string ReadNumber(const std::string& text, std::size_t& p) {
    const Tables& t = tables();
    // A run of digits with hyphens (dates, telephone numbers) is read digit by digit.
    std::size_t q = p;
    // This scan moves q and not p, so that a run without a hyphen can be read again as a number.
    // One hyphen anywhere in the run is enough: "12-34" gives " um dois traço três quatro".
    bool hyphen = false;
    while (isDigit(at(text, q)) || at(text, q) == '-') {
        if (at(text, q) == '-') hyphen = true;
        ++q;
    }
    if (hyphen) {
        std::string words;
        for (; p < q; ++p) {
            int c = at(text, p);
            words += ' ';
            words += c == '-' ? w1252("traço") : t.units[c - '0'];
        }
        return words;
    }
    std::string prefix;
    // Leading zeros are spoken one by one, but the last digit is left for the number itself: "007"
    // gives "zero zero sete" and "0" just "zero". This also makes the decimals of "3,05" come out
    // as "zero cinco". The ordinal returns below leave the prefix out.
    while (at(text, p) == '0' && isDigit(at(text, p + 1))) {
        prefix += "zero ";
        ++p;
    }
    std::uint64_t value = 0;
    for (;;) {
        int c = at(text, p);
        if (isDigit(c)) {
            // Further digits stay at p, and NormalizeText reads them as a new number. The limit
            // also keeps value far from overflowing.
            if (value >= 100000000000000ULL) break;  // fifteen digits at most
            value = value * 10 + static_cast<unsigned>(c - '0');
            // A period counts as a separator only before exactly three digits: "1.234" is 1234,
            // but "1.2345" stops at the period, which NormalizeText then reads as "ponto".
            ++p;
        } else if (c == '.' && isDigit(at(text, p + 1)) && isDigit(at(text, p + 2)) && isDigit(at(text, p + 3)) &&
                   !isDigit(at(text, p + 4))) {
            ++p;  // thousands separator
        } else {
            break;
        }
    }
    int c = at(text, p);
    if (c == -1 || c == ' ') return prefix + CardinalWords(value);
    // 186 and 170 are the masculine and feminine ordinal signs; they are consumed here so that
    // they are not named as symbols afterwards.
    if (c == 186) { ++p; return OrdinalWords(value, 'm'); }
    if (c == 170) { ++p; return OrdinalWords(value, 'f'); }
    int c1 = at(text, p + 1), c2 = at(text, p + 2);
    // The period is required and consumed: "1o." gives "primeiro", while in "2a" the number is
    // read as "dois" and the letter stays for the next step.
    if ((c == 'o' || c == 'a') && c1 == '.') {
        p += 2;
        return OrdinalWords(value, c == 'o' ? 'm' : 'f');
    }
    // The plural form, three characters long: "1os." gives "primeiros".
    if ((c == 'o' || c == 'a') && c1 == 's' && c2 == '.') {
        p += 3;
        return OrdinalWords(value, c == 'o' ? 'm' : 'f') + "s";
    }
    return prefix + CardinalWords(value);
}

std::string ReadLetters(const std::string& text, std::size_t& p) {
    std::size_t start = p;
    bool noVowel = true;
    while (at(text, p) != -1 && isLetter(static_cast<unsigned char>(at(text, p)))) {
        if (!isConsonant(static_cast<unsigned char>(at(text, p)))) noVowel = false;
        ++p;
        // A hyphen after a letter stays in the word, so "guarda-chuva" is taken whole.
        if (at(text, p) == '-') ++p;
    }
    std::string word = text.substr(start - 1, p - start);
    // A word without vowels is spelled by its letter names, "TV" as "têvê". One followed by a
    // period and found among the abbreviations is left as it stands, so that NormalizeText can
    // still look it up.
    if (noVowel && !(at(text, p) == '.' && !FindAbbreviation(word).empty())) {
        std::string spelled;
        for (char c : word) spelled += CharName(c);
        word = spelled;
    }
    return word;
}

std::string NormalizeText(const std::string& input) {
    // A single character is replaced by its name so that it is heard at all: "," becomes
    // "vírgula". The name then goes through the loop like other text.
    std::string text = input.size() == 1 ? CharName(input[0]) : input;
    const Tables& t = tables();
    std::string out;
    std::size_t p = 1, n = text.size();
    // Each branch moves p forward by at least one, which is what ends the loop. The order of the
    // tests matters, since the later ones take what the earlier ones left.
    while (p <= n) {
        int c = at(text, p);
        // A dash standing between spaces becomes a comma; this is tested before the minus sign.
        if (p > 1 && c == '-' && at(text, p - 1) == ' ' && at(text, p + 1) == ' ') {
            out += ',';
            ++p;
        } else if (c == '-' && isDigit(at(text, p + 1))) {
            out += "menos ";
            ++p;
        } else if (isDigit(c)) {
            out += ReadNumber(text, p) + " ";
            // Repeats for each further part: "3,14" gives "três vírgula quatorze " and "1.2.3"
            // gives "um ponto dois ponto três ".
            while ((at(text, p) == ',' || at(text, p) == '.') && isDigit(at(text, p + 1))) {
                out += at(text, p) == ',' ? t.virgula : std::string("ponto ");
                ++p;
                out += ReadNumber(text, p) + " ";
            }
        } else if (isLetter(static_cast<unsigned char>(c))) {
            // Moves p past the word, so the tests below look at the character after it. An
            // abbreviation is expanded only when a period and then a space follow.
            std::string w = ReadLetters(text, p);
            std::string expansion;
            if (p > n || at(text, p) != '.') out += w;
            else if (at(text, p + 1) == ' ' && !(expansion = FindAbbreviation(w)).empty()) {
                out += expansion;
                ++p;  // the period belongs to the abbreviation
            } else out += w;
        } else if (c == '.' && at(text, p + 1) == '.' && at(text, p + 2) == '.') {
            out += "... ";
            p += 3;
        } else if (c == '.' && p < n && at(text, p + 1) != ' ') {
            out += " ponto ";
            ++p;
        } else if (isPassThrough(c)) {
            out += static_cast<char>(c);
            ++p;
        } else if (c == 9 || c == 10 || c == 13) {
            ++p;
        } else {
            // The spaces keep the name apart from its neighbours: "5%" gives "cinco  porcento ".
            out += " " + CharName(static_cast<char>(c)) + " ";
            ++p;
        }
    }
    return out;
}

bool LoadAbbreviations(const std::string& file) {
    auto& abbreviations = state().abbreviations;
    abbreviations.clear();
    auto content = platform::readTextFile(file);
    if (!content) return false;
    for (const std::string& raw : platform::splitLines(*content)) {
        if (abbreviations.size() >= MaxAbbreviations) break;
        std::string line = trim(raw);
        if (line.empty() || line[0] == ';') continue;
        std::size_t k = line.find('=');
        // Such a line still counts toward the limit and in AbbreviationCount.
        if (k == std::string::npos) abbreviations.push_back({"", line});
        else abbreviations.push_back({upperCase(trim(line.substr(0, k))), trim(line.substr(k + 1))});
    }
    return true;
}

// Ignores case and takes the first match in file order. An empty answer means not found, so an
// entry with nothing after its "=" acts as if it were absent.
std::string FindAbbreviation(const std::string& word) {
    if (word.empty()) return "";  // lines without "=" leave empty abbreviations that never match
    std::string key = upperCase(word);
    for (auto& a : state().abbreviations)
        if (a.abbreviation == key) return a.expansion;
    return "";
}

std::size_t AbbreviationCount() { return state().abbreviations.size(); }

void reset() { platform::renewState<State>(); }

}  // namespace uttsPreproc
