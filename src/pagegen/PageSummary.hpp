// What the page holds, said after it is written: how many topics, links and
// images, which of them lack a text, which template fields came out empty
// and how many placeholders were left in the page. It hears what the
// conversion did as page events; nothing here changes the page.
#pragma once

#include <string>
#include <vector>

namespace PageSummary {

// Setting RESUMO of [NAVIRA]: on when it begins with S or s.
bool enabled();

// From now on the summary hears the page events (once is enough).
void listen();
void noteHtmlName(const std::string& name);  // as typed or assumed

// The summary's lines (Windows-1252), whatever the setting.
std::vector<std::string> lines();
// When the setting is on and no failure was heard, each line is written and
// spoken; a key silences the rest.
void tellSummary();

void reset();

}  // namespace PageSummary
