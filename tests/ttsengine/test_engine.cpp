// The engine with the real synthesizer library: start-up and its failures,
// the sound handed to the player, the WAV file.
#include "EngineFixture.hpp"

#include "console/AuCrt.hpp"
#include "sound/auwav.hpp"
#include "tts/TtsEngine.hpp"
#include "tts/TtsOutput.hpp"
#include "tts/mbrola.hpp"

using namespace enginetest;

namespace {

// Text goes to the engine in Windows-1252, so accented letters are written as byte escapes.
const std::string kSentence = "Bom dia! O gerador de p\xE1ginas est\xE1 pronto.";

// Starts the engine on the generated voice and the authored data files. The output file is opened
// during start(), so a test that wants one calls TtsSetOutputFile before it.
class Engine : public EngineTest {
protected:
    std::string data(const char* ext) { return zanfoData() + "/portug" + ext; }
    // Without a path the generated voice is used; passing another path makes the voice the only
    // thing that can fail.
    bool start(const std::string& database = "") {
        return TtsEngine::TtsInitialize(database.empty() ? voiceFile() : database, data(".nrl"), data(".exc"),
                                        data(".abr"), data(".pro"), data(".dfn"));
    }
    std::string text(const fs::path& p) { return readFile(p); }
};

TEST_F(Engine, LoadsEveryEntryPointAndRefusesALibraryThatLacksOne) {
    ASSERT_TRUE(mbrola::LoadMbrola());
    const mbrola::Entries& e = mbrola::entries();
    EXPECT_TRUE(e.init_MBR && e.init_rename_MBR && e.write_MBR && e.flush_MBR && e.read_MBR && e.readtype_MBR &&
                e.close_MBR && e.reset_MBR && e.lastError_MBR && e.lastErrorStr_MBR && e.setNoError_MBR &&
                e.getNoError_MBR && e.setFreq_MBR && e.getFreq_MBR && e.setVolumeRatio_MBR && e.getVolumeRatio_MBR &&
                e.getVersion_MBR && e.getDatabaseInfo_MBR && e.setParser_MBR && e.init_Phone && e.reset_Phone &&
                e.close_Phone && e.appendf0_Phone);
    EXPECT_EQ(mbrola::getFreq_MBR(), 16000);
    mbrola::UnloadMbrola();
    EXPECT_FALSE(mbrola::MbrolaLoaded());
    // The table must be cleared along with the library, or its pointers would lead into code that
    // is no longer loaded.
    EXPECT_EQ(mbrola::entries().init_MBR, nullptr);

    for (const char* name : {PARTIAL_MBROLA, "/nonexistent/mbrola.so"}) {
        // The name set here also governs the start() below, which loads the library itself. Both
        // names must leave the table empty, since a half-filled one could be mistaken for a usable
        // library.
        mbrola::setLibraryNameForTests(name);
        EXPECT_FALSE(mbrola::LoadMbrola()) << name;
        EXPECT_FALSE(mbrola::MbrolaLoaded()) << name;
        EXPECT_EQ(mbrola::entries().init_MBR, nullptr) << name;
        // The start fails cleanly, leaving no error text.
        EXPECT_FALSE(start()) << name;
        EXPECT_STREQ(TtsEngine::TtsLastError(), "") << name;
    }
}

TEST_F(Engine, EachFaultyDataFileHasItsErrorText) {
    const std::string missing = (dir / "falta").string();
    struct Case {
        const char* which;
        int file;  // the argument replaced by a missing file
        // The literals below break after \xF3 because the "d" that follows is a hex digit and
        // would be read as part of the escape.
        const char* error;
    } cases[] = {
        {"rules", 1, "Erro na base de dados de portugu\xEAs"},
        {"exceptions", 2, "Erro na base de dados de portugu\xEAs"},
        {"abbreviations", 3, "Erro no arquivo de abreviaturas"},
        {"prosody", 4, "Erro no arquivo de pros\xF3" "dia"},
        {"diphones", 5, "Erro no arquivo de pros\xF3" "dia"},
    };
    for (const auto& c : cases) {
        // All six arguments are rebuilt each round and one is spoiled, so the error can come only
        // from that file. Position 0, the voice, is not in the table because it fails differently.
        std::string args[6] = {voiceFile(), data(".nrl"), data(".exc"), data(".abr"), data(".pro"), data(".dfn")};
        args[c.file] = missing;
        EXPECT_FALSE(TtsEngine::TtsInitialize(args[0], args[1], args[2], args[3], args[4], args[5])) << c.which;
        EXPECT_STREQ(TtsEngine::TtsLastError(), c.error) << c.which;
        // The library stays loaded for a later start or close.
        EXPECT_TRUE(mbrola::MbrolaLoaded()) << c.which;
    }
    // After the failed starts a good one must still work, and a single close must release the
    // library.
    EXPECT_TRUE(start());
    TtsEngine::TtsClose();
    EXPECT_FALSE(mbrola::MbrolaLoaded());
}

TEST_F(Engine, AVoiceThatCannotBeLoadedUnloadsTheLibraryWithoutText) {
    // Unlike a faulty data file, a missing voice unloads the library, and the caller learns of it
    // only through the false result.
    EXPECT_FALSE(start((dir / "nenhuma").string()));
    EXPECT_FALSE(mbrola::MbrolaLoaded());
    EXPECT_STREQ(TtsEngine::TtsLastError(), "");
}

TEST_F(Engine, OutputFileFailures) {
    // A folder that does not exist: no file, no text.
    TtsEngine::TtsSetOutputFile((dir / "nao" / "existe.wav").string());
    EXPECT_FALSE(start());
    EXPECT_STREQ(TtsEngine::TtsLastError(), "");
    // A file that takes no bytes: the header cannot be written.
    TtsEngine::TtsSetOutputFile("/dev/full");
    // On Linux /dev/full opens normally but fails each write for lack of space, so the failure
    // comes after the open. The engine must then leave file mode again.
    EXPECT_FALSE(start());
    EXPECT_STREQ(TtsEngine::TtsLastError(), "Arquivo de sa\xED" "da n\xE3o pode ser criado");
    EXPECT_FALSE(TtsEngine::writingToFile());
}

TEST_F(Engine, BlankTextSendsNothing) {
    ASSERT_TRUE(start());
    // A control byte such as \x01 counts as blank too. Having nothing to say is a success, so the
    // answer is true. The empty log at the end also shows that start() itself plays nothing.
    for (const char* blank : {"", "   ", " \t\r\n\x01 "}) {
        EXPECT_TRUE(TtsEngine::TtsSpeak(blank));
        EXPECT_FALSE(TtsEngine::TtsIsBusy());
    }
    EXPECT_TRUE(platform::headless::soundLog().empty());
}

TEST_F(Engine, PlaysHalfSecondImagesAtItsOwnRateEvenWhenTheSpeechRateIsChanged) {
    ASSERT_TRUE(start());
    // These calls return references to settings that live in auwav. The engine's sound must not
    // follow them, and they must still be set after the text is spoken.
    auwav::waveFaster() = true;
    auwav::waveCompress() = true;
    EXPECT_TRUE(TtsEngine::TtsSpeak(kSentence));
    EXPECT_TRUE(auwav::waveFaster());
    EXPECT_TRUE(auwav::waveCompress());
    auto played = blocks(platform::headless::soundLog());
    // With fewer than three images the size check on all but the last would prove little.
    ASSERT_GE(played.size(), 3u);
    std::uint32_t total = 0;
    for (const auto& b : played) {
        EXPECT_EQ(b.format, "16000 16 1");
        EXPECT_LT(b.bytes, TtsOutput::kImageFlushBytes);
        // A sample takes two bytes, so an odd size would split one between two images. At 16000
        // samples a second, half a second is 16000 bytes.
        EXPECT_EQ(b.bytes % 2, 0u);
        total += b.bytes;
    }
    // Every image but the last one came close to half a second.
    for (std::size_t i = 0; i + 1 < played.size(); ++i) EXPECT_GT(played[i].bytes, 9000u) << i;
    EXPECT_GT(total, 32000u);  // more than a second of speech
    // Playback goes on after the text was handed over.
    EXPECT_TRUE(TtsEngine::TtsIsBusy());
    while (TtsEngine::TtsIsBusy()) AuCrt::pause(20);
    // Once the engine is no longer busy the device must already be closed, without a call to stop
    // or close.
    EXPECT_FALSE(auwav::deviceOpen());
}

TEST_F(Engine, ATextSpokenHeadFirstSoundsAsTheWholeTextsLines) {
    // The first words reach the synthesizer before the rest has passed the
    // front end; the sound must be the same, block for block.
    ASSERT_TRUE(start());
    // Clears the log, speaks, and waits for playback to end, so that the blocks returned belong to
    // this one text.
    auto spoken = [](auto speak) {
        platform::headless::clearSoundLog();
        speak();
        while (TtsEngine::TtsIsBusy()) AuCrt::pause(20);
        // The auto return type makes this a copy, which the next run's clearing of the log cannot
        // touch.
        return platform::headless::soundBlocks();
    };
    // The texts vary where the first words may be split off: several short sentences, single
    // letters, abbreviations with a full stop, numbers, and one long phrase without any stop.
    const std::string texts[] = {
        kSentence,
        "Sim. N\xE3o! Talvez? Depois de amanh\xE3, \xE0s 10 horas, o Sr. Silva chega... E voc\xEA?",
        "Ol\xE1! Arquivo n\xE3o encontrado. Tente de novo.",
        "Uma frase s\xF3, sem ponto no meio, longa o bastante para mais de meio segundo de fala",
        "A. B. C. D. E.",
        "O gerador de p\xE1ginas l\xEA a descri\xE7\xE3o da p\xE1gina, pergunta o nome do arquivo, converte cada "
        "linha em HTML e fala tudo o que escreve na tela, para que a pessoa cega acompanhe cada passo. S\xE3o 25 "
        "linhas de 80 colunas, 2.000 caracteres, R$ 3,50 por p\xE1gina; os s\xEDmbolos % e & t\xEAm nome.",
        "Por favor, Sr. Jo\xE3o, leia os cap\xEDtulos 1, 2 e 3 antes de amanh\xE3 \xE0s 14h30 (sem falta).",
    };
    for (const std::string& text : texts) {
        const auto whole = spoken([&] { TtsOutput::SpeakLines(TtsEngine::TextToLines(text, 1.0, 1.0), false); });
        const auto streamed = spoken([&] { TtsEngine::TtsSpeak(text); });
        // Without this, two runs that both played nothing would pass as equal.
        ASSERT_FALSE(whole.empty()) << text;
        EXPECT_EQ(streamed, whole) << text;
    }
}

TEST_F(Engine, ShortSoundIsOneBlockAndATinyTailIsPaddedWithSilence) {
    ASSERT_TRUE(start());
    // 200 ms: one block of 6400 bytes at the end.
    EXPECT_TRUE(TtsOutput::SpeakLines({"_ 50", "a 100 50 120", "_ 50"}, false));
    auto played = blocks(platform::headless::soundLog());
    ASSERT_EQ(played.size(), 1u);
    // 50 + 100 + 50 ms at 32 bytes a millisecond is 6400 bytes.
    EXPECT_EQ(played[0].bytes, 6400u);

    // A phoneme longer than one read: a full chunk of 32000 bytes, then 100 bytes.
    platform::headless::clearSoundLog();
    // 1003.125 ms at 32 bytes a millisecond is 32100 bytes, which leaves a tail of 100 after the
    // full chunk.
    EXPECT_TRUE(TtsOutput::SpeakLines({"a 1003.125 50 120", ""}, false));
    played = blocks(platform::headless::soundLog());
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].bytes, 32000u);
    EXPECT_EQ(played[1].bytes, 256u);
    const auto bytes = platform::headless::soundBlocks().back();
    ASSERT_EQ(bytes.size(), 256u);
    // The first 100 bytes of the tail must still hold speech; only the 156 after them are padding.
    bool anySound = false;
    for (std::size_t i = 0; i < 100; ++i) anySound = anySound || bytes[i] != 0;
    EXPECT_TRUE(anySound);
    for (std::size_t i = 100; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(Engine, ARejectedLineFailsTheTextButTheRestIsSpoken) {
    ASSERT_TRUE(start());
    // "cem" is not a number, so that line is refused. The result reports it, but the lines after
    // it are still spoken.
    EXPECT_FALSE(TtsOutput::SpeakLines({"_ 50", "a cem", "a 100", "_ 50"}, false));
    std::uint32_t total = 0;
    for (const auto& b : blocks(platform::headless::soundLog())) total += b.bytes;
    EXPECT_GE(total, 32u * 100);  // at least the phoneme after the bad line
}

TEST_F(Engine, FileModeWritesAWaveFileWhoseHeaderCountsItsSamples) {
    const fs::path wav = dir / "fala.wav";
    TtsEngine::TtsSetOutputFile(wav.string());
    ASSERT_TRUE(start());
    EXPECT_TRUE(TtsEngine::writingToFile());
    // Only the header so far, with no data.
    std::string bytes = text(wav);
    // 44 bytes are the RIFF heading of 12, the format chunk of 24 and the data chunk's own heading
    // of 8. The data size sits at offset 40.
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 40), 0u);

    EXPECT_TRUE(TtsEngine::TtsSpeak(kSentence));
    // In file mode there is no playback to wait for, so the engine is idle as soon as TtsSpeak
    // returns.
    EXPECT_FALSE(TtsEngine::TtsIsBusy());
    TtsEngine::TtsStop();  // nothing to stop
    EXPECT_TRUE(TtsEngine::TtsSpeak("Outra frase."));
    // The file is read again only after the close, when both texts are in it and its sizes must be
    // final.
    TtsEngine::TtsClose();
    EXPECT_TRUE(platform::headless::soundLog().empty());

    bytes = text(wav);
    ASSERT_GT(bytes.size(), 44u + 32000u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, which are the tag and the size field itself.
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(le16(bytes, 20), 1);
    EXPECT_EQ(le16(bytes, 22), 1);
    EXPECT_EQ(le32(bytes, 24), 16000u);
    // Bytes a second: 16000 samples of one channel and two bytes each.
    EXPECT_EQ(le32(bytes, 28), 32000u);
    EXPECT_EQ(le16(bytes, 32), 2);
    EXPECT_EQ(le16(bytes, 34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
}

TEST_F(Engine, StartingAgainFinishesTheFileOfTheEarlierStart) {
    const fs::path first = dir / "um.wav", second = dir / "dois.wav";
    TtsEngine::TtsSetOutputFile(first.string());
    ASSERT_TRUE(start());
    EXPECT_TRUE(TtsEngine::TtsSpeak(kSentence));
    TtsEngine::TtsSetOutputFile(second.string());
    // There is no TtsClose between the two starts, so the second start has to complete the first
    // file's header itself.
    ASSERT_TRUE(start());
    std::string bytes = text(first);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
    // Back to playback: the second file is finished too.
    TtsEngine::TtsSetOutputFile("");
    ASSERT_TRUE(start());
    EXPECT_FALSE(TtsEngine::writingToFile());
    // Nothing was spoken into the second file, so it must end as a valid header with no data.
    EXPECT_EQ(le32(text(second), 40), 0u);
    EXPECT_EQ(text(second).size(), 44u);
    TtsEngine::TtsClose();
}

}  // namespace
