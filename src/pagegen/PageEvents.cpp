/*
 * Keeps a shared list of listener functions and calls each in turn for an event told. It also
 * holds the placeholder texts and searches written text for those still in it, telling one event
 * per occurrence.
 */
#include "pagegen/PageEvents.hpp"

#include "platform/base/ModuleState.hpp"

#include <algorithm>
#include <vector>

namespace PageEvents {

namespace {

// Indexed by the numeric value of Field, so the order must match the enum.
const std::string_view kPlaceholders[kFieldCount] = {
    "[T\xCDTULO]", "[CABE\xC7" "ALHO]", "[T\xD3PICO]", "[EMAIL]", "[AUTOR]", "[LOGOTIPO]",
};

struct State {
    std::vector<Listener> listeners;
};

State& state() { return platform::moduleState<State>(reset); }

}  // namespace

std::string_view placeholder(Field field) { return kPlaceholders[static_cast<std::size_t>(field)]; }

void listen(Listener listener) {
    auto& all = state().listeners;
    if (std::find(all.begin(), all.end(), listener) == all.end()) all.push_back(listener);
}

void tell(const Event& event) {
    for (Listener l : state().listeners) l(event);
}

void tellPlaceholdersLeft(std::string_view written) {
    // Most lines hold no bracket at all.
    if (written.find('[') == std::string_view::npos) return;
    // The search resumes one byte after each hit, so a placeholder met twice is told twice.
    for (std::size_t i = 0; i < kFieldCount; ++i)
        for (std::size_t at = written.find(kPlaceholders[i]); at != std::string_view::npos;
             at = written.find(kPlaceholders[i], at + 1))
            tell({Event::Kind::PlaceholderLeft, {}, static_cast<Field>(i)});
}

void reset() { platform::renewState<State>(); }

}  // namespace PageEvents
