// What the page holds, said after it is written: how many topics, links and
// images, which of them lack a text, which template fields came out empty
// and how many placeholders were left in the page. The page's code tells it
// what it does through the note functions; nothing here changes the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace PageSummary {

// Setting RESUMO of [NAVIRA]: on when it begins with S or s.
bool enabled();

void noteHtmlName(const std::string& name);  // as typed or assumed
void noteTopic();
void noteLink(std::string_view label);   // the label as written
void noteImage(std::string_view label);  // the ALT text as written ("" for none)
// A template line about to be copied, its placeholders not yet filled.
void noteTemplateLine(const std::string& line);
// Text as it goes to the page (Windows-1252), a whole line or a piece of one.
void noteWritten(std::string_view text);
// A message shown by the page's code; the failures among them mean no summary.
void noteMessage(const std::string& key);

// The summary's lines (Windows-1252), whatever the setting.
std::vector<std::string> lines();
// When the setting is on and the page was written without a failure, each
// line is written and spoken; a key silences the rest.
void tellSummary();

void reset();

}  // namespace PageSummary
