// A page description and a template: the header lines, the body conversion
// and the template merge, as the program does them after its dialogue.
// Input: the page description, separator, the template.
#include "FuzzSupport.hpp"

#include "pagegen/PageBody.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshStart();
    const auto p = fuzz::parts(data, size, 2);
    auto& page = PageState::page();
    if (!page.pageFile.open(fuzz::write("pagina.pag", p[0]))) return 0;
    if (!page.output.create((fuzz::folder() / "pagina.htm").string())) return 0;
    page.templatePath = fuzz::write("modelo.mdl", p[1]);
    PageHeader::loadDefaults();
    PageHeader::readHeaderLines();
    PageBody::convertBody();
    PageState::reset();
    return 0;
}
