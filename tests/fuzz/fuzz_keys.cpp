// The headless backend's key scripts, delivered to the console window until
// the script is used up, the keys read as the programs read them. The
// window's own closing and Ctrl+Break would end the process: they are kept
// from it.
#include "FuzzSupport.hpp"

#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"

namespace {
platform::LParam guarded(platform::Window w, std::uint32_t msg, platform::WParam wp, platform::LParam lp) {
    if (msg == platform::WM_CLOSE) return 0;
    if ((msg == platform::WM_KEYDOWN || msg == platform::WM_SYSKEYDOWN) && (wp & 0xFF) == platform::VK_CANCEL)
        return 0;
    return AuCrt::windowProcedure(w, msg, wp, lp);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshStart();
    // Default settings, from a file read quickly (the window reads it a dozen times).
    static const bool settings = (fuzz::write("win/AURIVA.INI", "[VIDEO]\n"), true);
    (void)settings;
    AuCrt::ensureWindow();
    platform::setWindowProc(AuCrt::windowHandle(), guarded);
    platform::headless::addScript(std::string(reinterpret_cast<const char*>(data), size));
    for (int guard = 0; guard < 100000 && platform::headless::scriptLinesLeft() > 0; ++guard) {
        platform::waitMessage();
        while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
    }
    platform::Message m;
    while (platform::peekMessage(m))
        if (m.message != platform::WM_QUIT) platform::dispatchMessage(m);
    while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
    return 0;
}
