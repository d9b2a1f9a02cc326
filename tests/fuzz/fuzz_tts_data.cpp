// The built-in voice's five data files, then a text through every stage of
// the front end to the phoneme lines. Input: rules (.nrl), exceptions
// (.exc), abbreviations (.abr), prosody (.pro), diphone list (.dfn) and the
// text, separated.
#include "FuzzSupport.hpp"

#include "tts/TtsEngine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshStart();
    const auto p = fuzz::parts(data, size, 6);
    const auto failure = TtsEngine::LoadTables(fuzz::write("portug.nrl", p[0]), fuzz::write("portug.exc", p[1]),
                                               fuzz::write("portug.abr", p[2]), fuzz::write("portug.pro", p[3]),
                                               fuzz::write("portug.dfn", p[4]));
    if (!failure) {
        TtsEngine::TextToLines(p[5], 1.0, 0.8);
        TtsEngine::TextToLines(p[5], 1.6, 1.6);
    }
    TtsEngine::TtsClose();
    return 0;
}
