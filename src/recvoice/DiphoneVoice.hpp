// The recorded voice: joins units of a diphone database and letter
// recordings into one 64000-byte sound buffer and plays it.
#pragma once

#include "VoiceUnits.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace DiphoneVoice {

constexpr std::size_t soundBufferSize = 64000;
// A unit shortened when played fades out over its last samples (3 ms).
constexpr std::size_t cutFadeSamples = 33;
constexpr std::size_t headerBytes = 44;

// Set by the speech start-up before startRecordedVoice (first 8 characters).
void setVoiceName(const std::string& name);
const std::string& voiceName();
void setVoiceTiming(std::int32_t cut, std::int32_t minimumKept, std::int32_t wordPause);

// 0: started; 1: a directory or the voice database cannot be opened;
// 2: the rule or exception file cannot be read.
int startRecordedVoice();
// Releases everything; safe after a failed start or twice.
void stopRecordedVoice();
bool started();

// Plays a phonetic string; returns when it has been played (a key waiting
// cuts each buffer short). pausesOff plays "_," and the like as letters.
void speakPhonetic(const std::string& phonetic, bool pausesOff);

// The folders the settings name (TRADUTOR dirLetras and DIRDIFONES) when
// they name none.
inline constexpr const char* defaultLettersDirectory = "c:\\orafon\\som\\letras";
inline constexpr const char* defaultDiphonesDirectory = "c:\\orafon\\som\\difones";
// The folders a start would read, each ending in a backslash, for tools that
// use the voice's files without starting it.
std::string configuredLettersDirectory();
std::string configuredDiphonesDirectory();

// The folders read at start, each ending in a backslash.
const std::string& lettersDirectory();
const std::string& diphonesDirectory();
// For tools that play number words without a voice database.
void setLettersDirectory(const std::string& directory);

// The pieces speakPhonetic would look up, with the started voice's index.
std::vector<VoiceUnits::PieceLookup> lookupPieces(const std::string& phonetic);

// Stops the voice and forgets its name, timing and folders, as at program start.
void reset();

}  // namespace DiphoneVoice
