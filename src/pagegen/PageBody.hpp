// The body of a page description turned into HTML, line by line, by its
// one-character markers, between the template's page head and signature.
#pragma once

namespace PageBody {

// Expects the page file at the first body line and the page's writer open
// and empty. Writes the whole page through it, telling the page events, and
// closes both.
void convertBody();

}  // namespace PageBody
