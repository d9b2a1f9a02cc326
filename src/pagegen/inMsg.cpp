#include "pagegen/inMsg.hpp"

#include "console/AuCrt.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speech/SpeechState.hpp"

namespace inMsg {

namespace {

struct Entry {
    const char* key;
    const char* text;
};

// Windows-1252 bytes. A hex escape swallows every hex digit after it, so
// escapes followed by a-f are closed by splitting the literal.
const Entry kCatalogue[] = {
    {"ININIC", "Gerador autom\xE1tico de p\xE1ginas HTML - v"},
    {"INFIM", "Fim do gerador"},
    {"INNOMARQ", "Qual o nome do arquivo .PAG ? "},
    {"INARQNAO", "Arquivo n\xE3o existe"},
    {"INNOMHTM", "Qual o nome do arquivo .HTM ? "},
    {"INPADRAO", "Posso usar o modelo padr\xE3o ? "},
    {"INNOMMOD", "Qual o nome completo do arquivo de modelo ?"},
    {"INERRCRI", "Erro ao criar arquivo"},
    {"IMASSUME", "Assumido "},
    {"IMERRDSK", "Erro de escrita em disco"},
    {"INMODNAO", "Arquivo de modelos n\xE3o est\xE1 presente, transcri\xE7\xE3o HTML incompleta"},
    {"IMARQDAN", "Arquivo de modelos n\xE3o tem a se\xE7\xE3o pedida"},
    {"IMTITULO", "T\xEDtulo da p\xE1gina  "},
    {"IMCABEC", "Cabe\xE7" "alho         "},
    {"IMAUTOR", "Autor             "},
    {"IMEMAIL", "Endere\xE7o          "},
    {"IMLOGO", "Logotipo          "},
};

}  // namespace

std::string messageText(const std::string& key) {
    for (const Entry& e : kCatalogue)
        if (key == e.key) return e.text;
    return "--> Mensagem inv\xE1lida: " + key;
}

void showMessage(const std::string& key, int lineBreaks) {
    std::string text = messageText(key);
    // The text is on the screen before a sound starts.
    AuCrt::writeText(text);
    for (int i = 0; i < lineBreaks; ++i) AuCrt::writeText("\r\n");
    if (SpeechState::hasMessageRecording(key))
        SpeechState::playMessage(key);
    else
        SpeechOutput::speakText(text);
}

}  // namespace inMsg
