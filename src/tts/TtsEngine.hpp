// The built-in Portuguese voice: start-up with its data files and the
// synthesizer library, and speaking a text through all the stages.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TtsEngine {

// Takes effect at the next TtsInitialize; empty: play the samples.
void TtsSetOutputFile(const std::string& name);
// Empty arguments take the defaults "br4", "portug.nrl", "portug.exc",
// "portug.abr", "portug.pro", "portug.dfn".
bool TtsInitialize(const std::string& database, const std::string& rulesFile, const std::string& exceptionsFile,
                   const std::string& abbreviationsFile, const std::string& prosodyFile,
                   const std::string& diphonesFile);
// The data tables in start-up order, any read before released first; the
// error text (Windows-1252) of the first that fails, or nothing.
std::optional<std::string> LoadTables(const std::string& rulesFile, const std::string& exceptionsFile,
                                      const std::string& abbreviationsFile, const std::string& prosodyFile,
                                      const std::string& diphonesFile);
// A Windows-1252 text through every stage of the front end: the timed,
// pitched phoneme lines the synthesizer is given. Needs the tables.
std::vector<std::string> TextToLines(const std::string& text, double pitchFactor, double durationFactor);
void TtsSetFactors(double pitchFactor, double durationFactor);
// Returns once every sample is queued for playback or written.
bool TtsSpeak(const std::string& text);
void TtsStop();
bool TtsIsBusy();
// Finishes the output file, releases the tables and the library.
void TtsClose();
// The text of the last start-up failure (at most 255 characters).
const char* TtsLastError();
// Forgets the output file name, the factors and the last error, as at program
// start; the tables, the output file and the library have resets of their own.
void reset();

// The engine's state as the tests see it.
double pitchFactor();
double durationFactor();
bool writingToFile();

}  // namespace TtsEngine
