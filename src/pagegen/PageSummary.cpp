#include "pagegen/PageSummary.hpp"

#include "pagegen/PageState.hpp"
#include "platform/base/ModuleState.hpp"
#include "sound/Settings.hpp"
#include "speaking/SpeechOutput.hpp"

#include <array>
#include <cstring>

namespace PageSummary {

namespace {

// The six placeholders in the order they are filled, and the name each field
// is called by in the summary.
struct Field {
    const char* placeholder;
    const char* name;
    std::string PageState::Page::*value;
};
const Field kFields[] = {
    {"[T\xCDTULO]", "T\xCDTULO", &PageState::Page::title},
    {"[CABE\xC7" "ALHO]", "CABE\xC7" "ALHO", &PageState::Page::heading},
    {"[T\xD3PICO]", "T\xD3PICO", &PageState::Page::topic},
    {"[EMAIL]", "EMAIL", &PageState::Page::email},
    {"[AUTOR]", "AUTOR", &PageState::Page::author},
    {"[LOGOTIPO]", "LOGOTIPO", &PageState::Page::logo},
};
constexpr std::size_t kFieldCount = sizeof kFields / sizeof kFields[0];

struct State {
    std::string htmlName;
    long topics = 0, links = 0, images = 0;
    long imagesWithoutText = 0, linksWithoutText = 0;
    std::array<bool, kFieldCount> emptyFields{};
    long placeholdersLeft = 0;
    bool failed = false;
};

State& state() { return platform::moduleState<State>(reset); }

bool withoutText(std::string_view label) { return label.empty() || label == "???"; }

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void reset() { platform::renewState<State>(); }

bool enabled() {
    const std::string value = Settings::readIniValue("NAVIRA", "RESUMO");
    return !value.empty() && (value[0] == 'S' || value[0] == 's');
}

void noteHtmlName(const std::string& name) { state().htmlName = name; }

void noteTopic() { ++state().topics; }

void noteLink(std::string_view label) {
    ++state().links;
    if (withoutText(label)) ++state().linksWithoutText;
}

void noteImage(std::string_view label) {
    ++state().images;
    if (withoutText(label)) ++state().imagesWithoutText;
}

void noteTemplateLine(const std::string& given) {
    // Filled as the merge fills it, so that a placeholder the line really
    // uses is the one judged, with the field's value at this moment.
    const PageState::Page& p = PageState::page();
    std::string line = given;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        std::size_t at = line.find(kFields[i].placeholder);
        if (at == std::string::npos) continue;
        const std::string& value = p.*kFields[i].value;
        if (value.empty()) state().emptyFields[i] = true;
        line.replace(at, std::strlen(kFields[i].placeholder), value);
    }
}

void noteWritten(std::string_view text) {
    // A piece never splits a placeholder: pieces are whole lines, the line
    // ends and the blanks written ahead of a line.
    if (text.find('[') == std::string_view::npos) return;
    for (const Field& f : kFields)
        for (std::size_t at = text.find(f.placeholder); at != std::string_view::npos;
             at = text.find(f.placeholder, at + 1))
            ++state().placeholdersLeft;
}

void noteMessage(const std::string& key) {
    if (key == "IMERRDSK" || key == "INMODNAO" || key == "IMARQDAN") state().failed = true;
}

std::vector<std::string> lines() {
    const State& s = state();
    std::vector<std::string> out;
    out.push_back("P\xE1gina gravada: " + s.htmlName);
    out.push_back(counted(s.topics, "t\xF3pico", "t\xF3picos") + ", " +
                  counted(s.links, "liga\xE7\xE3o", "liga\xE7\xF5" "es") + ", " +
                  counted(s.images, "imagem", "imagens"));
    if (s.imagesWithoutText)
        out.push_back(counted(s.imagesWithoutText, "imagem sem descri\xE7\xE3o", "imagens sem descri\xE7\xE3o"));
    if (s.linksWithoutText)
        out.push_back(counted(s.linksWithoutText, "liga\xE7\xE3o sem texto", "liga\xE7\xF5" "es sem texto"));
    std::string empty;
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (s.emptyFields[i]) empty += (empty.empty() ? "" : ", ") + std::string(kFields[i].name);
    if (!empty.empty()) out.push_back("Campos vazios: " + empty);
    if (s.placeholdersLeft)
        out.push_back(counted(s.placeholdersLeft, "marcador n\xE3o substitu\xED" "do",
                              "marcadores n\xE3o substitu\xED" "dos"));
    return out;
}

void tellSummary() {
    if (state().failed || PageState::page().output.failed() || !enabled()) return;
    // Every line is shown; a key waiting makes the speaking of each return at once.
    for (const std::string& line : lines()) SpeechOutput::writeLineAndSpeak(line);
}

}  // namespace PageSummary
