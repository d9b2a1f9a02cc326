/*
 * Fills the page's title, heading, author, email and logo in two passes, settings first and then
 * the lines at the top of the page file, so a header line wins over a setting. Both passes write
 * into the shared page() state, from which the template merge later takes the values.
 * loadDefaults() must therefore run before readHeaderLines(), and the read-back comes last, when
 * the values are final.
 */
#include "pagegen/PageHeader.hpp"

#include "pagegen/PageState.hpp"
#include "pagegen/inMsg.hpp"
#include "sound/Settings.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speech/SpeechState.hpp"

#include <string>

namespace PageHeader {

namespace {

using PageState::page;

// A null section2 means there is no second place to look, and key2 is then not used.
std::string iniOr(const char* key, const char* section2, const char* key2) {
    std::string v = Settings::readIniValue("NAVIRA", key);
    if (v.empty() && section2) v = Settings::readIniValue(section2, key2);
    return v;
}

struct Keyword {
    const char* text;  // as upperAscii leaves it
    std::string PageState::Page::*field;
};

// Tested in this order; the value starts right after the keyword.
const Keyword kKeywords[] = {
    {"T\xCDTULO:", &PageState::Page::title},     {"TITULO:", &PageState::Page::title},
    {"LOGOTIPO:", &PageState::Page::logo},       {"CABE\xC7" "ALHO:", &PageState::Page::heading},
    {"CABECALHO:", &PageState::Page::heading},   {"AUTOR:", &PageState::Page::author},
    {"EMAIL:", &PageState::Page::email},         {"ENDERE\xC7O:", &PageState::Page::email},
    {"ENDERECO:", &PageState::Page::email},
};

constexpr std::size_t kMaxValue = 999;

}  // namespace

void loadDefaults() {
    auto& p = page();
    p.title = iniOr("TITULO", nullptr, nullptr);
    p.heading = iniOr("CABE\xC7" "ALHO", nullptr, nullptr);
    p.email = iniOr("EMAIL", "POSTARA", "ENDERUSUARIO");
    p.author = iniOr("AUTOR", "POSTARA", "NOMEUSUARIO");
    p.logo = iniOr("LOGOTIPO", nullptr, nullptr);
    if (p.logo.empty()) p.logo = "logotipo.gif";
}

void readHeaderLines() {
    auto& p = page();
    while (!p.pageFile.atEnd()) {
        std::string_view line = p.pageFile.readLine();
        // The empty line is consumed here, so the body starts after it.
        if (line.empty()) return;
        if (line.find(':') == std::string_view::npos) {
            // The line that ends the header names the page when nothing else did.
            if (p.title.empty()) p.title = std::string(line);
            if (p.heading.empty()) p.heading = std::string(line);
            return;
        }
        std::string upper = PageState::upperAscii(line);
        for (const Keyword& k : kKeywords) {
            std::string_view key(k.text);
            if (upper.compare(0, key.size(), key) != 0) continue;
            // upperAscii() keeps the length, so the keyword's size is also the right offset in the
            // original line: "Autor:  X" matches 6 bytes, leaves "  X" and stores "X". A value of
            // blanks alone becomes empty and still replaces the default.
            std::string value(line.substr(key.size(), kMaxValue));
            std::size_t first = value.find_first_not_of(' ');
            value.erase(0, first == std::string::npos ? value.size() : first);
            p.*k.field = value;
            break;
        }
    }
}

void readPageHeader() {
    loadDefaults();
    readHeaderLines();
    auto& p = page();
    const std::pair<const char*, const std::string*> readBack[] = {
        {"IMTITULO", &p.title}, {"IMCABEC", &p.heading}, {"IMAUTOR", &p.author},
        {"IMEMAIL", &p.email},  {"IMLOGO", &p.logo},
    };
    for (auto& [label, value] : readBack) {
        SpeechState::playMessage("SINAL");
        inMsg::showMessage(label, 0);
        SpeechOutput::writeLineAndSpeak(*value);
    }
}

}  // namespace PageHeader
