// Fonts for the SDL backend: faces resolved through fontconfig among
// monospaced faces, glyphs kept as coverage maps of exactly one cell.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <SDL_ttf.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace platform::sdl {

// Fontconfig reads its configuration and caches on a thread of its own
// while SDL starts; the first font opened waits for it.
void prepareFonts();
void resetFontPreparation();

// Used when the requested face is missing or not monospaced.
inline constexpr const char* kFallbackFamily = "DejaVu Sans Mono";

class CellFont {
public:
    ~CellFont();
    // face in Windows-1252; height in pixels (negative: the em size, as
    // Windows takes it); a width other than 0 stretches every glyph to it.
    static std::unique_ptr<CellFont> open(const std::string& face, int height, int width, int weight);

    const std::string& face() const { return face_; }  // family and style used
    const std::string& file() const { return file_; }
    FontMetrics metrics() const;
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return height_; }
    // cellWidth() × cellHeight() coverage values (0 background, 255 ink).
    const std::uint8_t* glyph(unsigned char byte);
    // True when the byte's glyph has no ink (a space): drawn as a fill.
    bool blank(unsigned char byte) {
        glyph(byte);
        return blank_[byte];
    }

private:
    CellFont() = default;
    void render(unsigned char byte, std::vector<std::uint8_t>& out);

    TTF_Font* ttf_ = nullptr;
    std::string face_, file_;
    int height_ = 0, cellWidth_ = 0, naturalWidth_ = 0, ascent_ = 0;
    std::array<std::vector<std::uint8_t>, 256> glyphs_;
    std::array<bool, 256> blank_{};
};

}  // namespace platform::sdl
