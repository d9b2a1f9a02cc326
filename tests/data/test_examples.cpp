// The example pages, converted by the navira program with the shipped
// settings and template, give complete pages that use every marker.
#include "TestFolder.hpp"
#include "DataFolder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>

namespace fs = std::filesystem;
using namespace datatest;

namespace {

struct Page {
    int status = -1;
    std::string html;  // UTF-8, as written
    std::string screen;  // the screen at exit, UTF-8
};

Page convert(const std::string& example) {
    const fs::path dir = testsupport::testFolder("exemplos");
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    fs::copy_file(fs::path(AURIVA_EXAMPLES) / example, dir / example);
    // Enter: the proposed page name; Enter: the output name it derives; Enter: the default template.
    std::ofstream(dir / "keys.txt") << "key Enter\nkey Enter\nkey Enter\n";
    const std::string cmd = "cd '" + dir.string() + "' && env -u AURIVA_WINDIR AURIVA_PLATFORM=headless HOME='" +
                            (dir / "home").string() + "' AURIVA_HOME='" + data().string() + "' AURIVA_KEYS=keys.txt AURIVA_SCREEN=screen.txt '" +
                            NAVIRA_BIN + "' '" + example + "' >out.txt 2>&1";
    Page p;
    p.status = std::system(cmd.c_str());
    p.html = readBytes(dir / (example.substr(0, example.size() - 4) + ".htm"));
    p.screen = readBytes(dir / "screen.txt");
    return p;
}

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Examples, ConvertIntoCompletePagesUsingEveryMarker) {
    std::string all;
    for (const char* example : {"exemplo.PAG", "receitas.PAG", "tutorial.PAG"}) {
        Page p = convert(example);
        EXPECT_EQ(p.status, 0) << example;
        ASSERT_FALSE(p.html.empty()) << example << ": no page written";
        EXPECT_TRUE(platform::isValidUtf8(p.html)) << example;
        // One document, its head from the template, every field filled in.
        EXPECT_EQ(p.html.rfind("<!DOCTYPE html>", 0), 0u) << example;
        EXPECT_EQ(count(p.html, "<html lang=\"pt-BR\">"), 1u) << example;
        EXPECT_EQ(count(p.html, "</html>"), 1u) << example;
        EXPECT_EQ(p.html.find("<title></title>"), std::string::npos) << example;
        EXPECT_EQ(p.html.find("<h1></h1>"), std::string::npos) << example;
        for (const char* leftover : {"[T\xC3\x8DTULO]", "[CABE\xC3\x87" "ALHO]", "[T\xC3\x93PICO]", "[EMAIL]",
                                     "[AUTOR]", "[LOGOTIPO]", "<<<"})
            EXPECT_EQ(p.html.find(leftover), std::string::npos) << example << " keeps " << leftover;
        // Lines end in CR LF.
        EXPECT_EQ(count(p.html, "\n"), count(p.html, "\r\n")) << example;
        all += p.html;
        // The shipped settings have the summary on.
        EXPECT_NE(p.screen.find("P\xC3\xA1gina gravada: " + std::string(example).substr(0, std::strlen(example) - 4) + ".htm\n"),
                  std::string::npos) << example << ":\n" << p.screen;
    }
    EXPECT_NE(all.find("<title>Minha primeira p\xC3\xA1gina</title>"), std::string::npos);
    EXPECT_NE(all.find("<h2>Sobre mim</h2>"), std::string::npos);
    EXPECT_NE(all.find("mailto:maria@exemplo.com.br"), std::string::npos);
    // Every marker of the page language appears in at least one example.
    for (const char* made : {"<li>", "<blockquote>", "</blockquote>", "<A NAME=\"", "<CENTER><IMG SRC=\"", " ALT=\"",
                             "<A HREF=\"", "<hr>", "<p>", "<br>", "&nbsp;", "<h2>"})
        EXPECT_NE(all.find(made), std::string::npos) << made;
    // A link whose label is on the next line, and an image with its closing "$" removed.
    EXPECT_NE(all.find("<A HREF=\"#citacao\">Voltar para a cita\xC3\xA7\xC3\xA3o</A>"), std::string::npos);
    EXPECT_NE(all.find("ALT=\"Foto da autora no jardim\"></CENTER>"), std::string::npos);
}
