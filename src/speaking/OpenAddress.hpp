// Opening the word under the editor's cursor: a web address in the browser,
// a program run, a document with its program.
#pragma once

#include <string>

namespace OpenAddress {

void openAddress(const std::string& text);

}  // namespace OpenAddress
