// A page converted into memory through a writer of the test's own: the HTML
// it was given, the events the conversion told, and what the summary made
// of them.
#include "TestFolder.hpp"
#include "FileBytes.hpp"
#include "console/AuCrt.hpp"
#include "pagegen/PageBody.hpp"
#include "pagegen/PageEvents.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"
#include "pagegen/PageSummary.hpp"
#include "platform/desktop/Platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using PageState::page;

namespace {

using pagegentest::writeBytes;
using Strings = std::vector<std::string>;

// The page as it is written, in Windows-1252; it loses every byte from
// `failAt` on, and then answers as a full disk would.
class MemoryPage final : public PageState::PageWriter {
public:
    std::string text;
    std::size_t failAt = std::numeric_limits<std::size_t>::max();
    bool failClosing = false;
    bool closed = false, discarded = false;
    std::optional<Encoding> encoding;

    void setEncoding(Encoding e) override { encoding = e; }
    void setKind(Kind k) override { kind_ = k; }
    void write(std::string_view t) override { put(t); }
    void endLine() override { put("\r\n"); }
    bool failed() const override { return error_ != 0; }
    int error() const override { return error_; }
    Kind failedKind() const override { return failedKind_; }
    bool flush() override { return !failed(); }
    bool close() override {
        closed = true;
        if (failClosing && !error_) error_ = EIO;
        return !failed();
    }
    void discard() override { discarded = true; }
    const std::string& name() const override { return name_; }

private:
    void put(std::string_view t) {
        if (error_) return;
        if (text.size() + t.size() > failAt) {
            text.append(t.substr(0, failAt - text.size()));
            error_ = ENOSPC;
            failedKind_ = kind_;
            return;
        }
        text.append(t);
    }

    Kind kind_ = Kind::Body, failedKind_ = Kind::Body;
    int error_ = 0;
    std::string name_ = "memoria.htm";
};

// Every event as one line, its text in UTF-8.
Strings& heard() {
    static Strings lines;
    return lines;
}

void record(const PageEvents::Event& e) {
    using Kind = PageEvents::Event::Kind;
    const std::string text = platform::cp1252ToUtf8(std::string(e.text));
    const std::string field = platform::cp1252ToUtf8(std::string(PageEvents::placeholder(e.field)));
    const char* const failures[] = {"template missing", "section missing", "page dropped", "fatal"};
    switch (e.kind) {
    case Kind::Topic: heard().push_back("topic"); break;
    case Kind::Link: heard().push_back("link " + text); break;
    case Kind::Image: heard().push_back("image " + text); break;
    case Kind::FieldFilled: heard().push_back("field " + field + "=" + text); break;
    case Kind::PlaceholderLeft: heard().push_back("left " + field); break;
    case Kind::Failure: heard().push_back(std::string("failure ") + failures[int(e.failure)]); break;
    }
}

// Every section uses fields, one of them twice on a line.
const char* const kTemplate =
    "<<<CABE\xC3\x87" "ALHO>>>\n<title>[T\xC3\x8DTULO]</title>[AUTOR]\n<<<FIM>>>\n"
    "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n"
    "<<<ASSINATURA>>>\n<address>[EMAIL] [EMAIL]</address>\n<<<FIM>>>\n";

// A topic, a link, an image whose label is the empty line after it, and
// placeholders typed in a label and in the text.
const char* const kPage =
    "T\xC3\x8DTULO: Casa\nAUTOR:\n\n*Quartos\n{a.htm Um [AUTOR]}\n$foto.gif\n\nTexto com [LOGOTIPO].\n";

// What it becomes, and what it tells on the way.
const char* const kHtml =
    "<title>Casa</title>\r\n"
    "<h2>Quartos</h2>\r\n"
    "<A HREF=\"a.htm\">Um [AUTOR]</A>\r\n"
    "<CENTER><IMG SRC=\"foto.gif\"></CENTER>\r\n"
    "Texto com [LOGOTIPO].\r\n"
    "<address> [EMAIL]</address>\r\n";
const char* const kEvents[] = {
    "field [TÍTULO]=Casa", "field [AUTOR]=", "topic",           "field [TÓPICO]=Quartos", "link Um [AUTOR]",
    "left [AUTOR]",        "image ",         "left [LOGOTIPO]", "field [EMAIL]=",         "left [EMAIL]",
};

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::testFolder("eventos");
        fs::create_directories(dir_ / "ini");
        writeBytes(dir_ / "ini" / "AURIVA.INI", "[NAVIRA]\nRESUMO=S\n");
        ::setenv("AURIVA_WINDIR", (dir_ / "ini").c_str(), 1);
        writeBytes(dir_ / "modelo.mdl", kTemplate);
        heard().clear();
        PageEvents::listen(record);
        AuCrt::initialize();  // what is written and spoken reaches the window
    }

    // Converts the page as the program does after its dialogue, into memory.
    void convert(const std::string& description) {
        writeBytes(dir_ / "casa.PAG", description);
        auto& p = page();
        ASSERT_TRUE(p.pageFile.open((dir_ / "casa.PAG").string()));
        p.writeTo = &memory_;
        p.templatePath = (dir_ / "modelo.mdl").string();
        PageHeader::loadDefaults();
        PageHeader::readHeaderLines();
        PageBody::convertBody();
    }

    Strings screen() const {
        Strings rows;
        for (int r = 1; r <= AuCrt::screenRows; ++r) {
            std::string row = AuCrt::rowText(r);
            row.erase(row.find_last_not_of(' ') + 1);
            if (!row.empty()) rows.push_back(platform::cp1252ToUtf8(row));
        }
        return rows;
    }

    fs::path dir_;
    MemoryPage memory_;
};

TEST_F(Events, ASmallPageIsWrittenIntoMemoryAndToldAsItGoes) {
    convert(kPage);
    EXPECT_EQ(heard(), Strings(std::begin(kEvents), std::end(kEvents)));
    EXPECT_EQ(memory_.text, kHtml);
    EXPECT_EQ(memory_.encoding, PageState::PageWriter::Encoding::Utf8);  // the template's
    EXPECT_TRUE(memory_.closed);
    EXPECT_FALSE(memory_.discarded);
    EXPECT_FALSE(page().failureReported);
    EXPECT_FALSE(page().output.isOpen());
    EXPECT_FALSE(fs::exists(dir_ / "casa.htm"));
}

// A write that fails in the body, or a page that cannot take its place, is
// told once, after what came before it; nothing of the page is told after.
struct FailureCase {
    const char* name;
    const char* failIn;  // the failing write is the one holding this text; nullptr: the closing
    std::size_t eventsBefore;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public Events, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailure, IsToldOnceAndEndsTheConversion) {
    const FailureCase& c = GetParam();
    if (c.failIn) memory_.failAt = std::string(kHtml).find(c.failIn) + 1;
    else memory_.failClosing = true;
    convert(kPage);
    Strings expected(std::begin(kEvents), std::begin(kEvents) + c.eventsBefore);
    expected.push_back("failure page dropped");
    EXPECT_EQ(heard(), expected);
    EXPECT_TRUE(memory_.discarded);
    EXPECT_TRUE(page().failureReported);
    EXPECT_FALSE(page().pageFile.isOpen());
    EXPECT_EQ(screen(), Strings{"Erro de escrita em disco"});
}

INSTANTIATE_TEST_SUITE_P(Body, WriteFailure,
                         ::testing::Values(FailureCase{"InALink", "<A HREF", 6},
                                           FailureCase{"InText", "Texto com", 8},
                                           FailureCase{"AtTheClosing", nullptr, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checked writing that fails ends the program as it always did, naming the
// writer's page and the error.
TEST_F(Events, ALostByteOfCheckedWritingEndsTheProgram) {
    memory_.failAt = std::string(kHtml).find("<h2>") + 1;
    EXPECT_EXIT(convert(kPage), ::testing::ExitedWithCode(1), "memoria.htm: disco cheio");
}

TEST_F(Events, AMissingTemplateIsToldAtEverySection) {
    fs::remove(dir_ / "modelo.mdl");
    convert("TITULO: Casa\n\n*Quartos\nTexto.\n");
    EXPECT_EQ(heard(), (Strings{"failure template missing", "topic", "failure template missing",
                                "failure template missing"}));
    EXPECT_EQ(memory_.text, "Texto.\r\n");
}

// The summary counts what it heard; a failure heard silences it.
TEST_F(Events, TheSummaryHearsThem) {
    PageSummary::listen();
    PageSummary::listen();  // listed once
    PageSummary::noteHtmlName("casa.htm");
    convert(kPage);
    const Strings lines = {"Página gravada: casa.htm", "1 tópico, 1 ligação, 1 imagem", "1 imagem sem descrição",
                           "Campos vazios: EMAIL, AUTOR", "3 marcadores não substituídos"};
    Strings said;
    for (const std::string& l : PageSummary::lines()) said.push_back(platform::cp1252ToUtf8(l));
    EXPECT_EQ(said, lines);
    PageSummary::tellSummary();
    EXPECT_EQ(screen(), lines);

    PageState::reset();
    PageSummary::reset();
    AuCrt::clearScreen();
    memory_ = MemoryPage();
    memory_.failClosing = true;
    convert(kPage);
    PageSummary::tellSummary();
    EXPECT_EQ(screen(), Strings{"Erro de escrita em disco"});
}

}  // namespace
