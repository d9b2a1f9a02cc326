// The program from start to end: the start-up dialogue that names the page
// description, the HTML file and the template, then the header, the body
// and the end sequence.
#pragma once

namespace PageGenerator {

constexpr const char* kVersion = "1.3";

// argv[1], when given, names the page description. Never returns.
[[noreturn]] void runPageGenerator(int argc, char** argv);
// Returns with both files open and the template path set; on a failure
// runs the end sequence instead.
void setUpFiles(int argc, char** argv);
[[noreturn]] void finishProgram();

}  // namespace PageGenerator
