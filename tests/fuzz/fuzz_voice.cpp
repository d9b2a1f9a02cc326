// The recorded voice's index and samples, and a phonetic string spoken with
// them. Input: the .IND file, separator, the .DIF file, separator, the
// phonetic string; the letter recordings are the build's.
#include "FuzzSupport.hpp"

#include "recvoice/DiphoneVoice.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshStart();
    static const bool folders = [] {
        std::filesystem::create_directories(fuzz::folder() / "dif");
        fuzz::write("dif/regras.rgr", "");
        fuzz::write("dif/portug.exc", "");
        fuzz::write("win/AURIVA.INI", "[TRADUTOR]\nDIRDIFONES=" + (fuzz::folder() / "dif").string() + "\n");
        return true;
    }();
    (void)folders;
    const auto p = fuzz::parts(data, size, 3);
    fuzz::write("dif/VOZ.IND", p[0]);
    fuzz::write("dif/VOZ.DIF", p[1]);
    DiphoneVoice::setVoiceName("VOZ");
    if (DiphoneVoice::startRecordedVoice() == 0) {
        DiphoneVoice::lookupPieces(p[2]);
        DiphoneVoice::speakPhonetic(p[2], size % 2 == 1);
    }
    DiphoneVoice::stopRecordedVoice();
    return 0;
}
