/*
 * Tallies what a page conversion reports and turns the counts into Portuguese sentences. Once
 * listen() has registered heard(), each event updates the module's State; noteHtmlName() stores
 * the file name separately, and lines() reads both to build the text that tellSummary() writes and
 * speaks. The tallies keep adding up until reset() drops the State, so a second conversion without
 * a reset is counted on top of the first.
 */
#include "pagegen/PageSummary.hpp"

#include "pagegen/PageEvents.hpp"
#include "platform/base/ModuleState.hpp"
#include "sound/Settings.hpp"
#include "speaking/SpeechOutput.hpp"

#include <array>

namespace PageSummary {

namespace {

using PageEvents::Event;
using PageEvents::kFieldCount;

struct State {
    std::string htmlName;
    long topics = 0, links = 0, images = 0;
    long imagesWithoutText = 0, linksWithoutText = 0;
    // Flags are set and not cleared by later events: a field reported empty once stays listed even
    // if it is filled with text afterwards.
    std::array<bool, kFieldCount> emptyFields{};  // by field, in the placeholders' order
    long placeholdersLeft = 0;
    bool failed = false;
};

State& state() { return platform::moduleState<State>(reset); }

bool withoutText(std::string_view label) { return label.empty() || label == "???"; }

// Only 1 takes the singular: 0 gives "0 imagens", 1 gives "1 imagem".
std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A field is called by its placeholder's name.
std::string fieldName(std::size_t field) {
    const std::string_view p = PageEvents::placeholder(static_cast<PageEvents::Field>(field));
    // Drops one delimiter character at each end, so a ten-character placeholder yields its eight
    // inner characters.
    return std::string(p.substr(1, p.size() - 2));
}

void heard(const Event& e) {
    State& s = state();
    switch (e.kind) {
    case Event::Kind::Topic: ++s.topics; break;
    case Event::Kind::Link:
        ++s.links;
        if (withoutText(e.text)) ++s.linksWithoutText;
        break;
    case Event::Kind::Image:
        ++s.images;
        if (withoutText(e.text)) ++s.imagesWithoutText;
        break;
    case Event::Kind::FieldFilled:
        if (e.text.empty()) s.emptyFields[static_cast<std::size_t>(e.field)] = true;
        break;
    case Event::Kind::PlaceholderLeft: ++s.placeholdersLeft; break;
    case Event::Kind::Failure: s.failed = true; break;
    }
}

}  // namespace

void reset() { platform::renewState<State>(); }

bool enabled() {
    const std::string value = Settings::readIniValue("NAVIRA", "RESUMO");
    // The emptiness test comes first so that value[0] is a real character. "sim" turns the summary
    // on, "1" leaves it off.
    return !value.empty() && (value[0] == 'S' || value[0] == 's');
}

void listen() { PageEvents::listen(heard); }

void noteHtmlName(const std::string& name) { state().htmlName = name; }

std::vector<std::string> lines() {
    const State& s = state();
    std::vector<std::string> out;
    out.push_back("P\xE1gina gravada: " + s.htmlName);
    // This line appears even when all counts are zero; the ones below need something to report.
    // The literal is split before "es" because e is a hex digit and would join the \xF5 escape.
    out.push_back(counted(s.topics, "t\xF3pico", "t\xF3picos") + ", " +
                  counted(s.links, "liga\xE7\xE3o", "liga\xE7\xF5" "es") + ", " +
                  counted(s.images, "imagem", "imagens"));
    if (s.imagesWithoutText)
        out.push_back(counted(s.imagesWithoutText, "imagem sem descri\xE7\xE3o", "imagens sem descri\xE7\xE3o"));
    if (s.linksWithoutText)
        out.push_back(counted(s.linksWithoutText, "liga\xE7\xE3o sem texto", "liga\xE7\xF5" "es sem texto"));
    std::string empty;
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (s.emptyFields[i]) empty += (empty.empty() ? "" : ", ") + fieldName(i);
    if (!empty.empty()) out.push_back("Campos vazios: " + empty);
    if (s.placeholdersLeft)
        out.push_back(counted(s.placeholdersLeft, "marcador n\xE3o substitu\xED" "do",
                              "marcadores n\xE3o substitu\xED" "dos"));
    return out;
}

void tellSummary() {
    if (state().failed || !enabled()) return;
    // Every line is shown; a key waiting makes the speaking of each return at once.
    for (const std::string& line : lines()) SpeechOutput::writeLineAndSpeak(line);
}

}  // namespace PageSummary
