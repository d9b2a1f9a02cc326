/*
 * Speaks a text by one of two routes. With a synthesizer active, speakText waits for silence and
 * hands over the whole text. Otherwise it consumes a working copy from the front: digit runs
 * become number words, runs of letters and blanks go to the phonetic voice, and other signs play
 * recordings, some with a pause. A waiting key cuts either route short; the key is tested here but
 * not read.
 */
#include "SpeechOutput.hpp"

#include "speech/SpeechState.hpp"
#include "console/AuCrt.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "recvoice/LetterRules.hpp"
#include "recvoice/NumberWords.hpp"
#include "speech/SynthDispatcher.hpp"

#include <iostream>

namespace SpeechOutput {

namespace {

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128; }
// The blank belongs to a word run, so "bom dia" reaches the phonetic voice as one piece.
bool isWordChar(unsigned char c) { return c == ' ' || isLetter(c); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Takes the longest run at the front of t whose characters pass `keep`.
template <typename Pred>
std::string takeRun(std::string& t, Pred keep) {
    std::size_t n = 0;
    while (n < t.size() && keep(static_cast<unsigned char>(t[n]))) ++n;
    std::string run = t.substr(0, n);
    t.erase(0, n);
    return run;
}

void speakWithSynthesizer(const std::string& text) {
    SpeechState::waitUntilSilent();
    if (AuCrt::keyWaiting()) return;  // the user asked for silence: drop it
    SynthDispatcher::synthSpeak(text);
    // Recorded sounds check this flag and wait for the synthesizer first, so the two voices do not
    // overlap.
    SpeechState::state().synthHasText = true;
}

// At most six digits reach stoi, so the value never exceeds 999999. Longer runs and runs with a
// hyphen, such as "3222-1234", are spelled.
void speakNumberRun(const std::string& run) {
    if (run.find('-') != std::string::npos || run.size() > 6) {
        SpeechState::spellText(run);
        return;
    }
    NumberWords::playNumberWords(NumberWords::numberToWords(std::stoi(run)), false);
}

void speakWordRun(const std::string& run) {
    std::string upper = run;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (upper == "WWW") SpeechState::spellText(run);
    else DiphoneVoice::speakPhonetic(LetterRules::textToPhonetic(run), false);
}

}  // namespace

void speakText(const std::string& text) {
    auto& st = SpeechState::state();
    if (st.synthActive) {
        speakWithSynthesizer(text);
        return;
    }
    // The added blank makes a sign at the very end count as followed by a blank, so the full stop
    // of "Fim." keeps its pause.
    std::string t = text + " ";
    // stopSpeech leaves the flag set; without this an earlier stop would silence the whole new
    // text.
    st.abort = false;
    unsigned char last = ' ';
    int repeats = 0;
    while (!st.abort && !t.empty()) {
        if (AuCrt::keyWaiting()) {
            SpeechState::stopSpeech();
            break;
        }
        while (!t.empty() && t[0] == '0') {
            SpeechState::playMessage("_zero");
            t.erase(0, 1);
        }
        if (t.empty()) break;
        unsigned char c = static_cast<unsigned char>(t[0]);
        if (c >= '1' && c <= '9') {
            speakNumberRun(takeRun(t, [](unsigned char x) { return isDigit(x) || x == '-'; }));
            continue;
        }
        if (isWordChar(c)) {
            speakWordRun(takeRun(t, isWordChar));
            // A hyphen inside a compound word is not sounded.
            if (t.size() >= 2 && t[0] == '-' && isLetter(static_cast<unsigned char>(t[1]))) t.erase(0, 1);
            continue;
        }
        // In "!!!!!" the first four signs sound, with repeats going 0, 1, 2, 3; the fifth makes it
        // 4, so a click plays and the blank put in c sends the switch to its silent case.
        if (c == last) {
            if (++repeats > 3) {
                SpeechState::playClick();
                c = ' ';
            }
        } else {
            last = c;
            repeats = 0;
        }
        if (t[0] == '-') {
            // Counting the added blank, a hyphen ending the text leaves only two characters and is
            // treated as punctuation. In "-5" the next character is a digit, so the _MENOS message
            // plays and the 5 follows as a number.
            unsigned char next = t.size() < 3 ? ' ' : static_cast<unsigned char>(t[1]);
            if (next == ' ' || next == '-') speakPunctuation(t);
            else if (isDigit(next)) SpeechState::playMessage("_MENOS");
            else SpeechState::playCharSound('-');
        } else if (t.rfind("://", 0) == 0) {
            SpeechState::spellText(t.substr(0, 1));
        } else {
            switch (c) {
            case ' ':
            case '\t':
                break;
            case '(': case ')': case ',': case '.': case ':': case ';':
                speakPunctuation(t);
                break;
            default:
                if (!AuCrt::keyWaiting()) SpeechState::playCharSound(c);
            }
        }
        t.erase(0, 1);
    }
}

void speakPunctuation(const std::string& rest) {
    if (rest.empty() || AuCrt::keyWaiting()) return;
    auto& st = SpeechState::state();
    SpeechState::waitUntilSilent();
    SpeechState::playCharSound(static_cast<std::uint8_t>(rest[0]));
    const bool blankFollows = rest.size() > 1 && rest[1] == ' ';
    switch (rest[0]) {
    case '(': case ')': case ':': case ';':
        SpeechState::pauseUnlessKey(st.colonPause);
        break;
    case ',': case '-':
        if (blankFollows) SpeechState::pauseUnlessKey(st.commaPause);
        break;
    case '.':
        if (blankFollows) SpeechState::pauseUnlessKey(st.fullStopPause);
        break;
    default:
        break;
    }
}

void writeAndSpeak(const std::string& text) {
    std::cout << text << std::flush;
    speakText(text);
}

void writeLineAndSpeak(const std::string& text) {
    writeAndSpeak(text);
    std::cout << "\r\n" << std::flush;
}

}  // namespace SpeechOutput
