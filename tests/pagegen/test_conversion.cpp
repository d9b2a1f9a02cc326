// The page a description becomes: golden pages compared byte for byte, the
// header defaults, the catalogue texts, and inputs that must not break it.
#include "TestFolder.hpp"
#include "FileBytes.hpp"
#include "pagegen/PageBody.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"
#include "pagegen/inMsg.hpp"
#include "platform/desktop/Platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using PageState::page;

namespace {

// PAGEGEN_TEST_SOURCE is a macro the build has to define as a path string. kGolden is built from
// kSource, so it must stay below it.
const fs::path kSource = PAGEGEN_TEST_SOURCE;
const fs::path kGolden = kSource / "golden";

using pagegentest::readBytes;
using pagegentest::writeBytes;

// Expected texts are typed here in UTF-8 while the page state and the catalogue hold Windows-1252,
// so literals with accents pass through this before a comparison.
std::string cp(const char* utf8) { return platform::utf8ToCp1252(utf8); }

// The functions under test take no page as an argument: they work on the one object that page()
// returns, so each test fills in its files and template there before calling them.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::testFolder("pagegen");
        useSettings(kSource / "fixtures" / "golden-ini");
    }

    // The last argument makes setenv replace an existing value. The environment belongs to the
    // whole process, so a test may call this again after SetUp, as long as it does so before
    // loadDefaults.
    void useSettings(const fs::path& folder) { ::setenv("AURIVA_WINDIR", folder.c_str(), 1); }

    // Converts a page as the program does after its dialogue, without the read-back.
    std::string convert(const fs::path& pageFile, const fs::path& templ) {
        auto& p = page();
        fs::path out = dir_ / "saida.htm";
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(p.pageFile.open(pageFile.string()));
        EXPECT_TRUE(p.output.create(out.string()));
        p.templatePath = templ.string();
        // Defaults come first because the header lines overwrite them; the other way round, the
        // settings would replace what the page says. The body follows once the header lines are
        // consumed from the same open file.
        PageHeader::loadDefaults();
        PageHeader::readHeaderLines();
        PageBody::convertBody();
        // There is no close here: convertBody finishes and closes the page itself, so its bytes
        // can be read back at once.
        return readBytes(out);
    }

    fs::path dir_;
};

// ---------------------------------------------------------------- golden pages

struct GoldenCase {
    // Serves as the stem of both the .PAG and the .html file in the golden folder, and as the
    // source of the test's name.
    const char* name;
    const char* templ;
};

// gtest finds this by the argument's type and uses it in its messages; without it a case would be
// shown as raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class Golden : public Conversion, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(Golden, PageIsByteForByteTheExpectedOne) {
    const GoldenCase& c = GetParam();
    fs::path pageFile = kGolden / (std::string(c.name) + ".PAG");
    fs::path templ = kGolden / c.templ;
    // Both inputs are read before the conversion so that the checks after it can show that neither
    // was written to.
    std::string pageBefore = readBytes(pageFile), templateBefore = readBytes(templ);

    std::string html = convert(pageFile, templ);

    EXPECT_EQ(html, readBytes(kGolden / (std::string(c.name) + ".html")));
    EXPECT_EQ(readBytes(pageFile), pageBefore);
    EXPECT_EQ(readBytes(templ), templateBefore);
    EXPECT_FALSE(page().pageFile.isOpen());
    EXPECT_FALSE(page().output.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Golden,
    ::testing::Values(GoldenCase{"marcadores", "modelo.mdl"}, GoldenCase{"cabecalho", "modelo.mdl"},
                      GoldenCase{"sem-cabecalho", "modelo.mdl"}, GoldenCase{"so-cabecalho", "modelo.mdl"},
                      GoldenCase{"casos", "casos.mdl"}, GoldenCase{"pagina-1252", "modelo.mdl"},
                      GoldenCase{"modelo-1252", "modelo-1252.mdl"}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so
        // "sem-cabecalho" is listed as "sem_cabecalho".
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

// ---------------------------------------------------------------- folding and catalogue

TEST(UpperAscii, FoldsOnlyAToZ) {
    EXPECT_EQ(PageState::upperAscii("abc xyz"), "ABC XYZ");
    // Accented letters are left as they are: only the plain letters of "título" change, giving
    // "TíTULO".
    EXPECT_EQ(PageState::upperAscii(cp("título çã")), cp("TíTULO çã"));
    // The explicit length of 4 keeps the NUL inside the string; built from the bare literal it
    // would end after the "a".
    EXPECT_EQ(PageState::upperAscii(std::string("a\0b\xFF", 4)), std::string("A\0B\xFF", 4));
    // The signs @ and [ stand just outside A to Z in ASCII, and ` and { just outside a to z, so a
    // range that is off by one shows here.
    EXPECT_EQ(PageState::upperAscii("<<<fim>>>[]{}@`"), "<<<FIM>>>[]{}@`");
}

TEST(Catalogue, TextsAreExactWindows1252) {
    // Trailing spaces are part of the texts. The last two rows are not messages of the catalogue:
    // an unknown key, even an empty one, is answered with a text that names it.
    const std::pair<const char*, const char*> expected[] = {
        {"ININIC", "Gerador automático de páginas HTML - v"},
        {"INFIM", "Fim do gerador"},
        {"INNOMARQ", "Qual o nome do arquivo .PAG ? "},
        {"INARQNAO", "Arquivo não existe"},
        {"INNOMHTM", "Qual o nome do arquivo .HTM ? "},
        {"INPADRAO", "Posso usar o modelo padrão ? "},
        {"INNOMMOD", "Qual o nome completo do arquivo de modelo ?"},
        {"INERRCRI", "Erro ao criar arquivo"},
        {"IMASSUME", "Assumido "},
        {"IMERRDSK", "Erro de escrita em disco"},
        {"INMODNAO", "Arquivo de modelos não está presente, transcrição HTML incompleta"},
        {"IMTITULO", "Título da página  "},
        {"IMCABEC", "Cabeçalho         "},
        {"IMAUTOR", "Autor             "},
        {"IMEMAIL", "Endereço          "},
        {"IMLOGO", "Logotipo          "},
        {"imfim", "--> Mensagem inválida: imfim"},
        {"", "--> Mensagem inválida: "},
    };
    for (auto& [key, text] : expected) EXPECT_EQ(inMsg::messageText(key), cp(text)) << key;
    // The labels are padded to one width so that the values after them line up. The count is in
    // Windows-1252 bytes, one per character: "Título da página" has 16, plus 2 spaces.
    for (const char* label : {"IMTITULO", "IMCABEC", "IMAUTOR", "IMEMAIL", "IMLOGO"})
        EXPECT_EQ(inMsg::messageText(label).size(), 18u) << label;
    // The wording is left open here; the check is only that the key is known and does not get the
    // answer for invalid ones.
    EXPECT_EQ(inMsg::messageText("IMARQDAN").find("--> "), std::string::npos);
}

// ---------------------------------------------------------------- header defaults

struct DefaultsCase {
    const char* ini;  // the NAVIRA and POSTARA sections
    const char* title;
    const char* heading;
    const char* author;
    const char* email;
    const char* logo;
};

void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.ini; }

std::string defaultsCaseName(const ::testing::TestParamInfo<DefaultsCase>& info) {
    // Picked by position, so the names must keep the order of the cases in the instantiation
    // below, and a new case needs a new name or the index runs past the array.
    static const char* const names[] = {"NoSettings", "AllSet", "MailProgramFallbacks", "KeyCaseIgnored"};
    return names[info.index];
}

class HeaderDefaults : public Conversion, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(HeaderDefaults, ComeFromTheSettingsWithTheirFallbacks) {
    const DefaultsCase& c = GetParam();
    fs::path ini = dir_ / "ini";
    fs::create_directories(ini);
    writeBytes(ini / "AURIVA.INI", c.ini);
    useSettings(ini);
    // An empty page has no header lines, so whatever the fields hold after readHeaderLines came
    // from the settings.
    writeBytes(dir_ / "vazia.PAG", "");
    ASSERT_TRUE(page().pageFile.open((dir_ / "vazia.PAG").string()));
    PageHeader::loadDefaults();
    PageHeader::readHeaderLines();
    auto& p = page();
    EXPECT_EQ(p.title, cp(c.title));
    EXPECT_EQ(p.heading, cp(c.heading));
    EXPECT_EQ(p.author, cp(c.author));
    EXPECT_EQ(p.email, cp(c.email));
    EXPECT_EQ(p.logo, cp(c.logo));
}

// The cases in order: no settings, where only the logo has a built-in value; NAVIRA winning over
// POSTARA when both are given; an empty EMAIL or AUTOR counting as not given, so that POSTARA's
// value is taken; and a section and key in small letters, ç included, being found all the same.
INSTANTIATE_TEST_SUITE_P(
    Settings, HeaderDefaults,
    ::testing::Values(
        DefaultsCase{"", "", "", "", "", "logotipo.gif"},
        DefaultsCase{"[NAVIRA]\nTITULO=Título\nCABEÇALHO=Cabeça\nEMAIL=a@b\nAUTOR=Ana\nLOGOTIPO=l.png\n"
                     "[POSTARA]\nENDERUSUARIO=outro@b\nNOMEUSUARIO=Outro\n",
                     "Título", "Cabeça", "Ana", "a@b", "l.png"},
        DefaultsCase{"[NAVIRA]\nEMAIL=\nAUTOR=\n[POSTARA]\nENDERUSUARIO=carta@b\nNOMEUSUARIO=Zé\n", "", "",
                     "Zé", "carta@b", "logotipo.gif"},
        DefaultsCase{"[navira]\ncabeçalho=minúsculas\n", "", "minúsculas", "", "", "logotipo.gif"}),
    defaultsCaseName);

TEST_F(Conversion, HeaderLinesOverrideDefaultsAndTheLaterLineWins) {
    fs::path ini = dir_ / "ini";
    fs::create_directories(ini);
    // These three defaults are not empty, so an empty or different field further down can only
    // come from a header line.
    writeBytes(ini / "AURIVA.INI", "[NAVIRA]\nAUTOR=Padrão\nLOGOTIPO=padrao.gif\nTITULO=Padrão\n");
    useSettings(ini);
    // A key with nothing or only blanks after it empties the field and does not fall back to the
    // default. EMAIL and ENDEREÇO fill the same field, so the second address stays. Titulo matches
    // without its accent, in mixed case and with no space after the colon.
    writeBytes(dir_ / "p.PAG", "AUTOR:\nEMAIL: primeiro@b\nENDEREÇO: segundo@b\nLogotipo:  \nTitulo:x\n");
    ASSERT_TRUE(page().pageFile.open((dir_ / "p.PAG").string()));
    PageHeader::loadDefaults();
    PageHeader::readHeaderLines();
    EXPECT_EQ(page().author, "");
    EXPECT_EQ(page().email, "segundo@b");
    EXPECT_EQ(page().logo, "");
    EXPECT_EQ(page().title, "x");
    // All five lines were taken as header, although no empty line closes it.
    EXPECT_TRUE(page().pageFile.atEnd());
}

// ---------------------------------------------------------------- awkward input

TEST_F(Conversion, LongLinesBinaryBytesAndLoneCarriageReturnsPassThrough) {
    std::string longText(300000, 'x');
    std::string longTitle(5000, 't');
    // Not UTF-8 (the 0xFF), so read as Windows-1252; NUL and control bytes kept.
    std::string pageText = "TITULO:" + longTitle + "\r\n\r\n" + longText + "\n" +
                           std::string("a\0b\x01\xFF", 5) + "\n" + "um\rdois\n" + "{" + longText + " " +
                           longText + "}\n";
    // The first line fills the title, the empty line ends the header, and the rest is body.
    writeBytes(dir_ / "p.PAG", pageText);
    std::string html = convert(dir_ / "p.PAG", kGolden / "modelo.mdl");

    // The page is written in UTF-8 here, so the byte 0xFF, which is ÿ in Windows-1252, becomes C3
    // BF and five bytes become six. A line feed ends a line and comes out as CR LF, while a lone
    // CR stays inside its line. The link's address keeps its 300000 characters, but its label is
    // cut to 999.
    std::string expectedBody = longText + "\r\n" + std::string("a\0b\x01\xC3\xBF", 6) + "\r\n" +
                               "um\rdois\r\n" + "<A HREF=\"" + longText + "\">" +
                               std::string(999, 'x') + "</A>\r\n";
    EXPECT_NE(html.find("<title>" + std::string(999, 't') + "</title></head>\r\n"), std::string::npos);
    // Together with the check above this fixes the cut of the title at exactly 999 characters out
    // of 5000.
    EXPECT_EQ(html.find(std::string(1000, 't')), std::string::npos);
    // The end of the head and the start of the signature are part of the search, so nothing extra
    // can stand before or after the body.
    EXPECT_NE(html.find("\">\r\n" + expectedBody + "<address>"), std::string::npos);
}

TEST_F(Conversion, EmptyPageGivesHeadAndSignatureOnly) {
    writeBytes(dir_ / "p.PAG", "");
    std::string html = convert(dir_ / "p.PAG", kGolden / "modelo.mdl");
    // With no lines in the page, nothing is written between head and signature, not even an empty
    // line.
    EXPECT_EQ(html,
              "<html><head><title></title></head>\r\n"
              "<body><h1></h1><img src=\"logotipo.gif\">\r\n"
              "<address>Usu\xC3\xA1rio Padr\xC3\xA3o usuario@exemplo.br </address>\r\n"
              "</body></html>\r\n");
}

TEST_F(Conversion, FoldersAndMissingFilesAreNotPages) {
    // Linux lets a folder be opened for reading and fails only at the first read, so open itself
    // has to refuse it.
    EXPECT_FALSE(page().pageFile.open(dir_.string()));
    EXPECT_FALSE(page().pageFile.open((dir_ / "nada.PAG").string()));
    // The folder "nao" does not exist, and create does not make it.
    EXPECT_FALSE(page().output.create((dir_ / "nao" / "existe.htm").string()));
    EXPECT_FALSE(page().output.create(dir_.string()));
}

TEST_F(Conversion, PageFileFoundWithAnotherLetterCaseAndBackslashes) {
    fs::create_directories(dir_ / "Site");
    writeBytes(dir_ / "Site" / "Casa.PAG", "TITULO: achada\n");
    // The backslashes are taken as folder separators, and casa.pag finds Casa.PAG even where the
    // file system tells letter cases apart.
    ASSERT_TRUE(page().pageFile.open(dir_.string() + "\\Site\\casa.pag"));
    EXPECT_EQ(page().pageFile.readLine(), "TITULO: achada");
}

// ---------------------------------------------------------------- reading and writing

// The page reader decodes as every text file of the program is read.
TEST_F(Conversion, PageTextIsDecodedAsTextFilesAre) {
    // Valid UTF-8 with and without a BOM, characters with and without a place in Windows-1252, and
    // bytes that are not valid UTF-8: plain Windows-1252, a cut sequence, an overlong form and a
    // surrogate. The last needs its length, 9, to keep the NUL.
    const std::string cases[] = {
        "",
        "ascii only, longer than eight bytes\r\nsecond line\n",
        "\xEF\xBB\xBF" "com BOM: a\xC3\xA7\xC3\xA3o\n",
        "\xE2\x82\xAC \xE2\x80\x9C\xC5\x93\xE2\x80\x9D fora: \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC2\x81\n",
        "1252: a\xE7\xE3o \x80\n",
        "truncated at the end \xC3",
        "overlong \xC0\xAF and surrogate \xED\xA0\x80 here\n",
        std::string("NUL\0byte\n", 9),
    };
    for (const std::string& bytes : cases) {
        writeBytes(dir_ / "p.PAG", bytes);
        // The expectation comes from the general text reader and not from literals, so the test
        // holds the two readers to the same result. Comparing whole lists also checks the number
        // of lines, for an empty file and for a last line without a line feed.
        auto expected = platform::splitLines(*platform::readTextFile((dir_ / "p.PAG").string()));
        ASSERT_TRUE(page().pageFile.open((dir_ / "p.PAG").string()));
        std::vector<std::string> lines;
        while (!page().pageFile.atEnd()) lines.emplace_back(page().pageFile.readLine());
        EXPECT_EQ(lines, expected) << bytes;
    }
}

// The template is read once, and looked at again at every section: a change,
// a file moved over it or its removal count from the next section on.
TEST_F(Conversion, TemplateChangedDuringTheRunCountsAtTheNextSection) {
    auto& p = page();
    const fs::path templ = dir_ / "t.mdl";
    // Each topic text passed in has two letters, so all versions of the template have the same
    // size and a change cannot be noticed by size alone.
    auto sections = [](const char* topic) {
        return std::string("<<<CABE\xC3\x87" "ALHO>>>\ncabe\xC3\xA7" "a\n<<<FIM>>>\n<<<T\xC3\x93PICO>>>\n") + topic +
               " [T\xC3\x93PICO]\n<<<FIM>>>\n<<<ASSINATURA>>>\nfim\n";
    };
    writeBytes(templ, sections("um"));
    ASSERT_TRUE(p.output.create((dir_ / "saida.htm").string()));
    p.templatePath = templ.string();

    EXPECT_TRUE(PageState::writePageHead());
    EXPECT_TRUE(PageState::writeTopic("*a"));
    writeBytes(templ, sections("do"));  // same size
    EXPECT_TRUE(PageState::writeTopic("*b"));
    writeBytes(dir_ / "novo.mdl", sections("tr"));
    // The rename puts a different file under the same name, where the write before it changed the
    // file in place.
    fs::rename(dir_ / "novo.mdl", templ);
    EXPECT_TRUE(PageState::writeTopic("*c"));
    // Checked before the removal, so that the report seen afterwards can only come from the
    // missing template.
    EXPECT_FALSE(p.failureReported);
    fs::remove(templ);
    // The result is true although nothing is written for this topic; the missing template shows in
    // failureReported alone.
    EXPECT_TRUE(PageState::writeTopic("*d"));
    EXPECT_TRUE(p.failureReported);
    // An earlier failure does not stop later sections: once the template is back, it is read
    // again.
    writeBytes(templ, sections("qu"));
    EXPECT_TRUE(PageState::writeTopic("*e"));
    EXPECT_TRUE(PageState::writeSignature());
    ASSERT_TRUE(p.output.close());
    // The star that marks a topic is dropped, so "*a" under the first template gives "um a". There
    // is no line for "*d".
    EXPECT_EQ(readBytes(dir_ / "saida.htm"), "cabe\xC3\xA7" "a\r\num a\r\ndo b\r\ntr c\r\nqu e\r\nfim\r\n");
}

// The folder of the page went away during the run: the page cannot take its
// name, which is a disk error, not a page written.
TEST_F(Conversion, FolderRemovedDuringTheRunIsADiskError) {
    auto& p = page();
    fs::create_directories(dir_ / "site");
    writeBytes(dir_ / "p.PAG", "TITULO: x\n\nTexto.\n");
    ASSERT_TRUE(p.pageFile.open((dir_ / "p.PAG").string()));
    ASSERT_TRUE(p.output.create((dir_ / "site" / "saida.htm").string()));
    p.templatePath = (kGolden / "modelo.mdl").string();
    // Removed after create has succeeded, so the failure can only appear while the page is being
    // written or put in place.
    fs::remove_all(dir_ / "site");
    PageHeader::loadDefaults();
    PageHeader::readHeaderLines();
    PageBody::convertBody();
    EXPECT_TRUE(p.failureReported);
    EXPECT_TRUE(p.outputFailureReported);
    // The missing folder is not made again to save the page, and the description is closed in
    // spite of the failure.
    EXPECT_FALSE(fs::exists(dir_ / "site"));
    EXPECT_FALSE(p.pageFile.isOpen());
}

// A run that ends early leaves no new file beside the page.
TEST_F(Conversion, DroppedPageLeavesNothingBehind) {
    auto& p = page();
    writeBytes(dir_ / "saida.htm", "antiga");
    // Creating the output must leave the page already there untouched, since the new text may
    // still be dropped.
    ASSERT_TRUE(p.output.create((dir_ / "saida.htm").string()));
    p.output.writeLine("nova");
    p.output.discard();
    std::vector<fs::path> names;
    for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // The old page is the only entry left in the folder, so discard has removed whatever file held
    // the new text.
    EXPECT_EQ(names, std::vector<fs::path>{"saida.htm"});
    EXPECT_EQ(readBytes(dir_ / "saida.htm"), "antiga");
}

}  // namespace
