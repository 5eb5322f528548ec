/*
 * Finds a font file through fontconfig and renders single characters of it with FreeType into
 * tightly packed grey levels. MatchFile gives a path, Open makes a face with its own FreeType
 * library at a fixed size, and Render copies each glyph out of the face's one slot, so results
 * outlive the next call.
 */
#include "host/gdi/pixel_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace host {

struct PixelFace::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The face goes first, because closing the library frees its faces as well. The null tests let
  // Open give up halfway.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

std::string PixelFace::MatchFile(std::initializer_list<const char*> patterns) {
  std::string file;
  FcInit();
  for (const char* pattern : patterns) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p) continue;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    FcChar8* f = nullptr;
    // The string belongs to m, so it is copied before m is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    if (!file.empty()) break;
  }
  return file;
}

std::unique_ptr<PixelFace> PixelFace::Open(const std::string& file, int pixels) {
  auto impl = std::make_unique<Impl>();
  if (file.empty() || FT_Init_FreeType(&impl->lib) != 0 || FT_New_Face(impl->lib, file.c_str(), 0, &impl->face) != 0 ||
      FT_Set_Pixel_Sizes(impl->face, 0, FT_UInt(pixels)) != 0)
    return nullptr;
  std::unique_ptr<PixelFace> face(new PixelFace());
  face->impl_ = std::move(impl);
  return face;
}

PixelFace::~PixelFace() = default;

bool PixelFace::Render(uint32_t code, CoverageGlyph& out) const {
  out = CoverageGlyph{};
  if (FT_Load_Char(impl_->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_GlyphSlot g = impl_->face->glyph;
  const FT_Bitmap& b = g->bitmap;
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  // Advances are in 64ths of a pixel: 480 (7.5 pixels) gives 7.
  out.advance = static_cast<int>(g->advance.x >> 6);
  out.width = static_cast<int>(b.width);
  out.rows = static_cast<int>(b.rows);
  out.levels.resize(size_t(out.width) * size_t(out.rows));
  // Source rows lie `pitch` bytes apart, which may exceed the width; the copy drops that padding.
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.width; ++x) out.levels[size_t(y) * size_t(out.width) + size_t(x)] = b.buffer[y * b.pitch + x];
  return true;
}

}  // namespace host
