/*
 * Checks how a phonetic string is cut into voice pieces and how each is looked up. A test writes a
 * small voice and loads its index; lookupPieces then returns a flat list in which a missing piece
 * is followed by its smaller substitutes, one level deeper. listing() turns that list into one
 * line, so a whole tree of fallbacks can be compared as text. The remaining tests read an index
 * file directly and feed in malformed strings.
 */
#include "RecvoiceFixture.hpp"

using VoiceUnits::lookupPieces;
using VoiceUnits::PieceLookup;

namespace {

class Units : public TempFolder {
protected:
    void voice(const std::map<std::string, Unit>& units) {
        writeVoice("VOZ", units);
        // A failed assertion here leaves only this helper; the calling test goes on with whatever
        // index it has.
        ASSERT_TRUE(VoiceUnits::loadVoiceIndex(path("VOZ.IND"), index));
    }
    // "piece" for a found piece, "piece-" for a missing one, indented by depth.
    std::string listing(const std::string& phonetic) {
        std::string out;
        for (const PieceLookup& l : lookupPieces(phonetic, index, dir.string() + "/")) {
            if (!out.empty()) out += ' ';
            // "~" marks a piece that is missing but whose substitutes make it up; "-" means that
            // they do not.
            out += std::string(std::size_t(l.depth), '>') + l.piece + (l.found ? "" : l.covered ? "~" : "-");
        }
        return out;
    }
    VoiceUnits::VoiceIndex index;
};

}  // namespace

TEST_F(Units, SegmentationOfElements) {
    // In an empty voice no lookup succeeds, so each fallback is followed down to single sounds and
    // the whole tree shows.
    voice({});
    struct Case { std::string phonetic, pieces; } cases[] = {
        {"[ /_A]", "_65-"},
        {"[ka]", "$KA- >$K- >$A-"},
        // outputs merge into one element; a missing piece ending in a
        // consonant sound is the rest and that sound
        {"[ka/za]", "$KAZA- >$KAZ- >>$KA- >>>$K- >>>$A- >>$Z- >$A-"},
        // past 8 a "/" ends it
        {"[kazakazak/ka]", "$KAZAKAZA- >$KAZAKAZ- >>$KAZAKA- >>>$KAZAK- >>>>$KAZA- >>>>>$KAZ- >>>>>>$KA- "
                           ">>>>>>>$K- >>>>>>>$A- >>>>>>$Z- >>>>>$A- >>>>$K- >>>$A- >>$Z- >$A- $K- $KA- >$K- >$A-"},
        {"[tra]", "$T- $RA- >$R- >$A-"},                    // two consonants: the first alone
        {"[nha]", "$NHA- >$NH- >$A-"},                      // nh stays together
        {"[tcha]", "$TCHA- >$TCH- >$A-"},
        {"[karr]", "$KA- >$K- >$A- $RR-"},
        {"[kanh]", "$KANH- >$KA- >>$K- >>$A- >$NH-"},       // nh split off whole
        {"[kal]", "$KA- >$K- >$A- $L-"},
        {"[as]", "$A- $S-"},
        {"[kaw]", "$KA- >$K- >$A- $AW- >$A- >$W-"},
        {"[a^w]", "$AWCIRC- >$A- >$WCIRC-"},
        {"[ka~w]", "$KACIRC- >$K- >$ACIRC- $AWTIL- >$AWCIRC- >>$A- >>$WCIRC- >$NN-"},
        {"[kA]", "$KA- >$K- >$A-"},
        {"[a~]", "$ATIL- >$ACIRC- >$NN-"},
        {"[i~]", "$ITIL- >$I- >$NN-"},
        {"[_s]", "_115-"},
        {"[ /_,]", ""},  // a pause, not a piece
        {"[ /_1]", "_49-"},
    };
    for (auto& c : cases) EXPECT_EQ(listing(c.phonetic), c.pieces) << c.phonetic;
}

TEST_F(Units, FallbacksFindDatabaseUnits) {
    // A found piece ends its branch, so $KA has no entries below it. For e~ the voice has $NN but
    // not $ECIRC; one half is not enough, and $ETIL stays "-".
    voice({{"$K", {10, 1}}, {"$A", {10, 2}}, {"$W", {10, 3}}, {"$KA", {10, 4}}, {"$ACIRC", {10, 5}},
           {"$NN", {10, 6}}, {"$I", {10, 7}}});
    // Letter pieces are wave files in the folder rather than index records: _65 is found through
    // this file, and _66 has none.
    writeWave("_65.wav", 20, 9);
    struct Case { std::string phonetic, pieces; } cases[] = {
        {"[ /_A]", "_65"},
        {"[kwa]", "$KWA~ >$KW~ >>$K >>$W >$A"},  // the last sound split off, twice
        {"[kaw]", "$KA $AW~ >$A >$W"},
        {"[a~]", "$ATIL~ >$ACIRC >$NN"},
        {"[i~]", "$ITIL~ >$I >$NN"},
        {"[e~]", "$ETIL- >$ECIRC- >$NN"},
        {"[ /_B]", "_66-"},
    };
    for (auto& c : cases) EXPECT_EQ(listing(c.phonetic), c.pieces) << c.phonetic;
}

TEST_F(Units, IndexIsReadWholeAndSearchedByBisection) {
    std::string ind;
    const char* names[] = {"$A", "$B", "$BA", "$C", "$CA", "$CAB"};
    // Bisection needs the records sorted by name, as this list is. Counts of 1 to 6 and offsets in
    // steps of 7 differ per record, so a hit on a neighbour would show.
    for (std::uint32_t i = 0; i < 6; ++i) ind += VoiceUnits::encodeIndexRecord({names[i], std::uint16_t(i + 1), i * 7});
    ind += "tail";  // a partial record is ignored
    write("X.IND", ind);
    VoiceUnits::VoiceIndex index;
    ASSERT_TRUE(VoiceUnits::loadVoiceIndex(path("X.IND"), index));
    ASSERT_EQ(index.records.size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) {
        const auto* r = index.find(names[i]);
        ASSERT_NE(r, nullptr) << names[i];
        EXPECT_EQ(r->count, i + 1);
        EXPECT_EQ(r->offset, i * 7);
    }
    // A trailing blank makes a different name. "$" begins all six names but equals none, and it
    // sorts before the first, which drives the search off the low end.
    EXPECT_EQ(index.find("$CA "), nullptr);
    EXPECT_EQ(index.find("$"), nullptr);
    EXPECT_FALSE(VoiceUnits::loadVoiceIndex(path("NADA.IND"), index));
}

TEST_F(Units, AnyStringIsWalkedSafely) {
    voice({{"$A", {10, 1}}});
    // Holds each byte value once, zero included, so the walk cannot rely on a terminator or on
    // plain letters.
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    // Brackets left open or never opened, marks without a letter, and runs longer than a piece may
    // be.
    const std::string cases[] = {
        all, "[", "]", "_", "[_", "/", std::string(300, '/'), std::string(300, '_'), std::string(300, '['),
        "[" + std::string(100, 'k') + "]", "[~w]", "[^w]", "[w]", "[a~~~~~~~~~~~~~~TIL]", "[" + std::string(50, '~') + "]",
        "[rrrrrrrr]", "[tchtchtch]", "[_s_s_s]", "[AAAAAAAAAAAAAAAAAAAA^]",
    };
    for (const auto& c : cases) {
        for (const auto& l : lookupPieces(c, index, dir.string() + "/")) {
            // The pieces themselves are not compared: the walk has to end, and what it yields must
            // be neither empty nor longer than maxPiece.
            EXPECT_LE(l.piece.size(), VoiceUnits::maxPiece);
            EXPECT_FALSE(l.piece.empty());
        }
    }
}
