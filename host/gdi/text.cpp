#include "host/gdi/text.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "host/core/paths.h"
#include "host/core/sjis.h"
#include "host/core/worker.h"
#include "host/gdi/font_lookups.h"
#include "host/gdi/pixels.h"

namespace host {
namespace {

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

using fontlookups::FaceMatch;
using fontlookups::Lookups;

int64_t RealTimeNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reading fontconfig's configuration takes milliseconds: it is read only when
// a lookup has no kept result, or on the worker StartFontSetup starts when
// the kept results will not serve the start-up. A caller meanwhile waits here
// for it to end.
std::atomic<bool> gConfigRead{false};
std::atomic<int64_t> gConfigReadStartNs{0};  // wall clock, for the stamps' change times

bool FontConfigReady() {
  static const bool ok = [] {
    gConfigReadStartNs.store(RealTimeNs(), std::memory_order_relaxed);
    const bool read = FcInit() == FcTrue;
    gConfigRead.store(true, std::memory_order_release);
    return read;
  }();
  return ok;
}

// Everything outside the font files that the configuration's choices depend
// on: the library, the program name (rules may test it) and the variables
// that move the configuration, the user's folders or the default language.
std::string LookupKey() {
  std::string key = "fontconfig ";
  key += std::to_string(FcGetVersion());
  key += "\nprogram ";
  const std::string exe = ExePath();
  key.append(exe, exe.rfind('/') + 1);
  key += ' ';
  key += program_invocation_short_name;
  key += '\n';
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL",
                           "LC_CTYPE", "LANG", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_CURRENT_DESKTOP"}) {
    const char* value = std::getenv(name);
    key += name;
    if (value) {
      key += '=';
      key += value;
    } else {
      key += " unset";
    }
    key += '\n';
  }
  return key;
}

struct LookupSource {
  std::string file;
  std::string key;
};

const LookupSource& Source() {
  static const LookupSource source = [] {
    LookupSource s;
    s.key = LookupKey();
    s.file = fontlookups::DefaultFile(s.key);
    return s;
  }();
  return source;
}

// The results a previous run kept, when they still hold.
const std::optional<Lookups>& Kept() {
  static const std::optional<Lookups> kept = fontlookups::Load(Source().file, Source().key);
  return kept;
}

// First code point of UTF-8 text; 0xFFFD for anything broken.
uint32_t FirstCodePoint(const std::string& s) {
  if (s.empty()) return 0xFFFD;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  if (p[0] < 0x80) return p[0];
  int len = (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || n < size_t(len)) return 0xFFFD;
  uint32_t cp = p[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return cp;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Installed family for a Windows face name that is not installed itself:
// the Japanese faces of Windows map to the IPA faces of the same style and
// spacing. Empty when the name is none of them.
std::string JapaneseStandIn(const std::string& utf8) {
  const std::string low = Lower(utf8);
  const bool mincho = Contains(utf8, "明朝") || Contains(low, "mincho");
  const bool gothic = Contains(utf8, "ゴシック") || Contains(low, "gothic") || Contains(utf8, "メイリオ") ||
                      Contains(low, "meiryo");
  if (!mincho && !gothic) return {};
  // Proportional faces: "Ｐ" / "P" forms, the UI face and the modern face.
  const bool proportional = Contains(utf8, "Ｐ") || Contains(low, "ms p") || Contains(low, " ui ") ||
                            Contains(utf8, "メイリオ") || Contains(low, "meiryo") || Contains(utf8, "P明朝") ||
                            Contains(utf8, "Pゴシック");
  if (mincho) return proportional ? "IPAPMincho" : "IPAMincho";
  return proportional ? "IPAPGothic" : "IPAGothic";
}

bool FamilyInstalled(const std::string& utf8) {
  if (!FontConfigReady() || utf8.empty()) return false;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  const bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

bool MatchFace(const std::string& familyUtf8, bool japanese, int weight, bool italic, FaceMatch* out) {
  if (!FontConfigReady()) return false;
  FcPattern* pat = FcPatternCreate();
  if (!familyUtf8.empty())
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  if (japanese) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pat, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* m = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!m) return false;
  FcChar8* file = nullptr;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    out->file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(m, FC_INDEX, 0, &out->index);
    FcPatternGetInteger(m, FC_WEIGHT, 0, &out->weight);
    FcPatternGetInteger(m, FC_SLANT, 0, &out->slant);
  }
  FcPatternDestroy(m);
  return ok;
}

std::optional<FaceMatch> ResolveFace(const std::string& faceUtf8, bool japanese, int weight, bool italic) {
  std::string family = faceUtf8;
  if (!FamilyInstalled(family)) {
    const std::string standIn = JapaneseStandIn(faceUtf8);
    if (!standIn.empty()) family = standIn;
  }
  FaceMatch m;
  if (!MatchFace(family, japanese, weight, italic, &m)) return std::nullopt;
  return m;
}

// The faces of the installed fonts, as the configuration lists them.
std::vector<FontFaceInfo> ListInstalledFaces() {
  std::vector<FontFaceInfo> faces;
  if (!FontConfigReady()) return faces;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_CHARSET, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  FcLangSet* ja = FcLangSetCreate();
  FcLangSetAdd(ja, reinterpret_cast<const FcChar8*>("ja"));
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      uint8_t charSet = ANSI_CHARSET;
      FcLangSet* langs = nullptr;
      if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs &&
          FcLangSetContains(langs, ja))
        charSet = SHIFTJIS_CHARSET;
      FcCharSet* cs = nullptr;
      if (charSet == ANSI_CHARSET && FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs &&
          !FcCharSetHasChar(cs, 'A') && FcCharSetHasChar(cs, 0xF041))
        charSet = SYMBOL_CHARSET;
      // Every family name of the font (a face often has a Latin and a Japanese name).
      FcChar8* fam = nullptr;
      for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &fam) == FcResultMatch; ++k) {
        const std::string utf8 = reinterpret_cast<const char*>(fam);
        const std::string sjis = Utf8ToSjis(utf8);
        if (SjisToUtf8(sjis) != utf8) continue;  // no Shift-JIS form
        const bool seen = std::any_of(faces.begin(), faces.end(),
                                      [&](const FontFaceInfo& f) { return f.faceSjis == sjis; });
        if (!seen) faces.push_back({sjis, charSet});
      }
    }
    FcFontSetDestroy(set);
  }
  FcLangSetDestroy(ja);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::sort(faces.begin(), faces.end(),
            [](const FontFaceInfo& a, const FontFaceInfo& b) { return a.faceSjis < b.faceSjis; });
  return faces;
}

void AddStrings(FcStrList* list, std::vector<std::string>& out) {
  if (!list) return;
  while (const FcChar8* s = FcStrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(s));
  FcStrListDone(list);
}

// What the configuration read and what it would read: its files and the
// folders holding them (a file added there), the font folders and
// fontconfig's own cache folders (missing ones too), the user's settings
// files that the usual configuration includes when they exist, the library,
// and the font files the results name.
std::vector<std::string> WatchedPaths(const Lookups& lookups) {
  std::vector<std::string> paths;
  AddStrings(FcConfigGetConfigFiles(nullptr), paths);
  for (size_t i = 0, n = paths.size(); i < n; ++i) {
    const size_t slash = paths[i].rfind('/');
    if (slash != std::string::npos && slash > 0) paths.push_back(paths[i].substr(0, slash));
  }
  AddStrings(FcConfigGetConfigDirs(nullptr), paths);
  AddStrings(FcConfigGetFontDirs(nullptr), paths);
  AddStrings(FcConfigGetCacheDirs(nullptr), paths);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg == '/')
    paths.push_back(std::string(xdg) + "/fontconfig");
  else if (home && *home == '/')
    paths.push_back(std::string(home) + "/.config/fontconfig");
  if (home && *home == '/') {
    paths.push_back(std::string(home) + "/.fonts.conf");
    paths.push_back(std::string(home) + "/.fonts.conf.d");
  }
  // A rebuilt library of the same version may choose otherwise.
  Dl_info library{};
  if (dladdr(reinterpret_cast<void*>(&FcInit), &library) && library.dli_fname) paths.push_back(library.dli_fname);
  for (const auto& [query, match] : lookups.matches)
    if (match) paths.push_back(match->file);
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (std::string& p : paths)
    if (!p.empty() && seen.insert(p).second) unique.push_back(std::move(p));
  return unique;
}

// Change times within this much of the configuration's reading may be of a
// change made while it was read (file times lag the clock by up to a tick).
constexpr int64_t kClockSlackNs = 100'000'000;

// What the process resolved, and what of it came from the configuration.
// Font calls come from one thread at a time; the lock is for a second one.
struct ProcessLookups {
  std::mutex mutex;
  std::map<std::string, std::optional<FaceMatch>> matches;
  std::string firstQuery;
  Lookups read;  // from the configuration in this process (key and stamps unused)
};

ProcessLookups& Process() {
  static ProcessLookups* p = new ProcessLookups;  // used until the process ends
  return *p;
}

// Writes the kept results anew after the configuration gave new ones: those
// still kept from before while their stamps hold, and this process's. Skipped
// when a watched path changed while (or after) the configuration was read,
// since the results could then be of either state; the next run tries again.
void KeepLookups(const ProcessLookups& p) {
  if (!FontConfigReady() || Source().file.empty()) return;
  Lookups out;
  out.key = Source().key;
  if (Kept() && fontlookups::StampsHold(Kept()->stamps)) {
    out.matches = Kept()->matches;
    out.faces = Kept()->faces;
    out.firstQuery = Kept()->firstQuery;
  }
  if (!p.firstQuery.empty()) out.firstQuery = p.firstQuery;
  for (const auto& [query, match] : p.read.matches)
    if (out.matches.size() < fontlookups::kMaxMatches || out.matches.count(query)) out.matches[query] = match;
  if (p.read.faces) out.faces = p.read.faces;
  const int64_t readStart = gConfigReadStartNs.load(std::memory_order_relaxed);
  for (const std::string& path : WatchedPaths(out)) {
    fontlookups::Stamp s = fontlookups::StampOf(path);
    // A file system that keeps whole seconds may date a later change earlier.
    const int64_t latest = s.changedNs + (s.changedNs % 1'000'000'000 == 0 ? 1'000'000'000 : 0);
    if (s.exists && latest > readStart - kClockSlackNs) return;
    out.stamps.push_back(std::move(s));
  }
  fontlookups::Save(Source().file, out);
}

const std::optional<FaceMatch>* KeptMatch(const std::string& key) {
  if (!Kept()) return nullptr;
  const auto it = Kept()->matches.find(key);
  return it == Kept()->matches.end() ? nullptr : &it->second;
}

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

constexpr double kMaxPpem = 2048.0;

// Fonts are created per character by the message commands: the face-name
// resolution and the opened font files are kept for the process, and the
// resolution from run to run.
bool CachedMatch(const std::string& faceUtf8, bool japanese, int weight, bool italic, FaceMatch* out) {
  ProcessLookups& p = Process();
  std::lock_guard<std::mutex> lock(p.mutex);
  const std::string key = fontlookups::QueryKey(faceUtf8, japanese, weight, italic);
  if (p.firstQuery.empty()) p.firstQuery = key;
  auto it = p.matches.find(key);
  if (it == p.matches.end()) {
    std::optional<FaceMatch> found;
    if (const std::optional<FaceMatch>* kept = KeptMatch(key)) {
      found = *kept;
    } else {
      found = ResolveFace(faceUtf8, japanese, weight, italic);
      if (FontConfigReady()) {
        p.read.matches[key] = found;
        KeepLookups(p);
      }
    }
    it = p.matches.emplace(key, std::move(found)).first;
  }
  if (!it->second) return false;
  *out = *it->second;
  return true;
}

// Also called by the worker of StartFontSetup; FreeType wants faces of one
// library opened one at a time.
FT_Face SharedFace(const std::string& file, int index) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  static std::map<std::pair<std::string, int>, FT_Face> faces;
  const auto key = std::make_pair(file, index);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  faces.emplace(key, face);
  return face;
}

}  // namespace

class Font {
 public:
  ~Font() {
    if (size) FT_Done_Size(size);
  }

  LogFont desc;
  std::string file;
  FT_Face face = nullptr;  // shared by every font of the file, never closed
  FT_Size size = nullptr;  // this font's scale on it
  bool symbol = false;
  bool synthBold = false;
  bool synthItalic = false;
  FT_Pos boldStrength = 0;  // 26.6
  TextMetric metric;
  double escapement = 0.0;  // radians
  FT_Pos halfUnits = 0;     // half-width advance in font units of a two-column face, else 0
  int32_t halfPixels = 0;
  mutable FT_Pos scaledAdvanceUnits = 0;  // unscaled advance of the glyph in the slot
};

namespace {

// Loads and renders one glyph in the font's slot, with the font's own
// transform (escapement) when `rotate`, one bit per pixel when `bilevel`
// (same outline and advance). False when the slot holds nothing.
bool RenderGlyph(const Font& font, uint32_t code, bool rotate, bool bilevel = false) {
  FT_Face face = font.face;
  FT_Activate_Size(font.size);
  FT_UInt index = 0;
  if (font.symbol) {
    index = FT_Get_Char_Index(face, 0xF000 + (code & 0xFF));
    if (!index) index = FT_Get_Char_Index(face, code & 0xFF);
  } else {
    std::string bytes;
    if (code > 0xFF) bytes.push_back(char(code >> 8));
    bytes.push_back(char(code & 0xFF));
    const uint32_t cp = FirstCodePoint(SjisToUtf8(bytes));
    if (cp != 0xFFFD) index = FT_Get_Char_Index(face, cp);
  }
  if (index == 0) return false;  // the font has no such character
  if (rotate && font.escapement != 0.0) {
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::cos(font.escapement) * 0x10000);
    m.xy = static_cast<FT_Fixed>(-std::sin(font.escapement) * 0x10000);
    m.yx = static_cast<FT_Fixed>(std::sin(font.escapement) * 0x10000);
    m.yy = m.xx;
    FT_Set_Transform(face, &m, nullptr);
  } else {
    FT_Set_Transform(face, nullptr, nullptr);
  }
  if (font.halfUnits) {
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return false;
    font.scaledAdvanceUnits = face->glyph->metrics.horiAdvance;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (font.synthItalic) {
      FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (font.synthBold) FT_Outline_EmboldenXY(&slot->outline, font.boldStrength, 0);
  }
  if (FT_Render_Glyph(slot, bilevel ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  return true;
}

int32_t AdvanceOf(const Font& font) {
  const FT_GlyphSlot slot = font.face->glyph;
  const int32_t bold = font.synthBold ? RoundToInt(font.boldStrength / 64.0) : 0;
  if (font.halfUnits && font.scaledAdvanceUnits == font.halfUnits) return font.halfPixels + bold;
  if (font.halfUnits && font.scaledAdvanceUnits == 2 * font.halfUnits) return 2 * font.halfPixels + bold;
  return RoundToInt(static_cast<double>(slot->advance.x + (font.synthBold ? font.boldStrength : 0)) / 64.0);
}

uint8_t Level64(uint8_t coverage) { return static_cast<uint8_t>((coverage * 64 + 127) / 255); }

}  // namespace

void FontDeleter::operator()(Font* font) const { delete font; }

FontPtr CreateFontIndirect(const LogFont& desc) {
  if (!Library()) return nullptr;
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, desc.faceName, LF_FACESIZE);
  const std::string utf8 = SjisToUtf8(name);
  const bool japanese = desc.charSet == SHIFTJIS_CHARSET || desc.charSet == DEFAULT_CHARSET;
  FaceMatch match;
  if (!CachedMatch(utf8, japanese, desc.weight, desc.italic != 0, &match)) return nullptr;
  FT_Face face = SharedFace(match.file, match.index);
  if (!face) return nullptr;

  FontPtr font(new Font);
  font->desc = desc;
  font->file = match.file;
  font->face = face;
  if (FT_New_Size(face, &font->size) != 0) {
    font->size = nullptr;
    return nullptr;
  }
  FT_Activate_Size(font->size);
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
      FT_Set_Charmap(face, face->charmaps[i]);
      font->symbol = true;
      break;
    }
  }
  if (!font->symbol) FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  // Cell metrics as the Windows tables give them, else the horizontal header.
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
  double asc = face->ascender, dsc = -static_cast<double>(face->descender);
  double avg = upem / 2.0;
  if (const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      dsc = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) avg = os2->xAvgCharWidth;
  }
  if (asc + dsc <= 0) {
    asc = upem * 0.88;
    dsc = upem * 0.12;
  }
  double ppemY;
  if (desc.height > 0)
    ppemY = desc.height * upem / (asc + dsc);
  else if (desc.height < 0)
    ppemY = -static_cast<double>(desc.height);
  else
    ppemY = 12.0 * upem / (asc + dsc);
  // Whole pixels per em, as the system's rasteriser picks them; absurd
  // heights from game data are held to a size glyphs can be made at.
  const bool heldDown = ppemY > kMaxPpem;
  ppemY = std::clamp(std::round(ppemY), 1.0, kMaxPpem);
  double ppemX = ppemY;
  if (desc.width > 0) ppemX = std::clamp(std::round(desc.width * upem / avg), 1.0, 4096.0);
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(ppemX * 64), static_cast<FT_F26Dot6>(ppemY * 64), 72, 72) != 0)
    return nullptr;

  TextMetric& m = font->metric;
  m.ascent = RoundToInt(asc * ppemY / upem);
  m.height = desc.height > 0 && !heldDown ? desc.height : RoundToInt((asc + dsc) * ppemY / upem);
  m.descent = m.height - m.ascent;
  m.aveCharWidth = RoundToInt(avg * ppemX / upem);
  m.maxCharWidth = RoundToInt(static_cast<double>(face->max_advance_width) * ppemX / upem);
  font->synthBold = desc.weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD;
  font->synthItalic = desc.italic != 0 && match.slant == FC_SLANT_ROMAN;
  font->boldStrength = std::max<FT_Pos>(64, static_cast<FT_Pos>(ppemY * 64 / 24));
  font->escapement = desc.escapement / 10.0 * M_PI / 180.0;
  // A face whose full-width characters are exactly two half-width ones keeps
  // that grid in whole pixels (a half-width advance of 7.5 would otherwise
  // give 8 + 8 against 15).
  const FT_UInt half = FT_Get_Char_Index(face, 'A'), full = FT_Get_Char_Index(face, 0x6F22);
  if (!font->symbol && half && full && FT_Load_Glyph(face, half, FT_LOAD_NO_SCALE) == 0) {
    const FT_Pos halfUnits = face->glyph->metrics.horiAdvance;
    if (FT_Load_Glyph(face, full, FT_LOAD_NO_SCALE) == 0 && face->glyph->metrics.horiAdvance == 2 * halfUnits) {
      font->halfUnits = halfUnits;
      font->halfPixels = std::max(1, RoundToInt(static_cast<double>(halfUnits) * ppemX / upem));
    }
  }
  return font;
}

std::string FontFileOf(const Font& font) { return font.file; }
const LogFont& FontDescriptionOf(const Font& font) { return font.desc; }
TextMetric GetTextMetrics(const Font& font) { return font.metric; }

namespace {

// One glyph as 8-bit levels 0..64, rows padded to 4 bytes: from the grey
// rasteriser, or from the one-bit one (0 or 64).
uint32_t GlyphLevels(const Font& font, uint32_t code, bool bilevel, GlyphMetrics* metrics, uint32_t bufferSize,
                     uint8_t* buffer) {
  GlyphMetrics gm;
  if (!RenderGlyph(font, code, false, bilevel)) {
    if (metrics) *metrics = GlyphMetrics{1, 1, 0, 0, 0, 0};
    return 0;
  }
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  gm.cellIncX = static_cast<int16_t>(std::clamp(AdvanceOf(font), -32768, 32767));
  const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  auto level = [&](uint32_t r, uint32_t c) {
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    return mono ? uint8_t(((src[c >> 3] >> (7 - (c & 7))) & 1) * 64) : Level64(src[c]);
  };
  bool blank = bm.width == 0 || bm.rows == 0;
  // The one-bit rasteriser gives an outline without contours (a space) one
  // blank pixel; as from the grey one, that is no bitmap.
  if (mono && !blank) {
    blank = true;
    for (uint32_t r = 0; r < bm.rows && blank; ++r)
      for (uint32_t c = 0; c < bm.width && blank; ++c) blank = level(r, c) == 0;
  }
  if (blank) {
    gm.blackBoxX = gm.blackBoxY = 1;
    if (metrics) *metrics = gm;
    return 0;
  }
  gm.blackBoxX = bm.width;
  gm.blackBoxY = bm.rows;
  gm.originX = slot->bitmap_left;
  gm.originY = slot->bitmap_top;
  if (metrics) *metrics = gm;
  const uint32_t pitch = (bm.width + 3u) & ~3u;
  const uint32_t size = pitch * bm.rows;
  if (!buffer) return size;
  if (bufferSize < size) return GDI_ERROR;
  std::memset(buffer, 0, size);
  for (uint32_t r = 0; r < bm.rows; ++r)
    for (uint32_t c = 0; c < bm.width; ++c) buffer[r * pitch + c] = level(r, c);
  return size;
}

}  // namespace

uint32_t GetGlyphOutlineGray8(const Font& font, uint32_t code, GlyphMetrics* metrics, uint32_t bufferSize,
                              uint8_t* buffer) {
  return GlyphLevels(font, code, false, metrics, bufferSize, buffer);
}

uint32_t GetGlyphOutlineBilevel(const Font& font, uint32_t code, GlyphMetrics* metrics, uint32_t bufferSize,
                                uint8_t* buffer) {
  return GlyphLevels(font, code, true, metrics, bufferSize, buffer);
}

uint32_t SjisCharAt(std::string_view text, size_t pos, size_t* length) {
  if (pos >= text.size()) {
    if (length) *length = 0;
    return 0;
  }
  const uint8_t b0 = static_cast<uint8_t>(text[pos]);
  if (IsDBCSLeadByte(b0) && pos + 1 < text.size() && text[pos + 1] != '\0') {
    if (length) *length = 2;
    return b0 * 256u + static_cast<uint8_t>(text[pos + 1]);
  }
  if (length) *length = 1;
  return b0;
}

TextSize GetTextExtent(const Font& font, std::string_view text) {
  TextSize s{0, font.metric.height};
  size_t pos = 0, len = 0;
  while (pos < text.size()) {
    const uint32_t code = SjisCharAt(text, pos, &len);
    if (RenderGlyph(font, code, false)) s.cx += AdvanceOf(font);
    pos += len;
  }
  return s;
}

// ---- Context ----

uint32_t TextContext::SetTextColor(uint32_t c) {
  const uint32_t old = textColor_;
  textColor_ = c & 0xFFFFFF;
  return old;
}

uint32_t TextContext::SetBkColor(uint32_t c) {
  const uint32_t old = bkColor_;
  bkColor_ = c & 0xFFFFFF;
  return old;
}

int32_t TextContext::SetBkMode(int32_t mode) {
  const int32_t old = bkMode_;
  if (mode == TRANSPARENT || mode == OPAQUE) bkMode_ = mode;
  return old;
}

namespace {

// Mixes colour `c` into a surface pixel by coverage 0..255.
void BlendPixel(Surface& s, int64_t x64, int64_t y64, uint32_t colorRef, uint32_t coverage) {
  if (x64 < 0 || y64 < 0 || x64 >= s.Width() || y64 >= s.Height()) return;
  const int32_t x = int32_t(x64), y = int32_t(y64);
  if (coverage == 0) return;
  const PixelFormat f = s.Format();
  if (coverage >= 255) {
    s.PutRaw(x, y, ColorRefToPixel(f, colorRef) | (s.GetRaw(x, y) & Describe(f).alphaMask));
    return;
  }
  const uint32_t raw = s.GetRaw(x, y);
  const uint32_t d = PixelToColorRef(f, raw);
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const uint32_t dc = (d >> sh) & 0xFF, sc = (colorRef >> sh) & 0xFF;
    out |= ((dc * (255 - coverage) + sc * coverage + 127) / 255) << sh;
  }
  s.PutRaw(x, y, ColorRefToPixel(f, out) | (raw & Describe(f).alphaMask));
}

void FillRect(Surface& s, int64_t l, int64_t t, int64_t r, int64_t b, uint32_t colorRef) {
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, s.Width());
  b = std::min<int64_t>(b, s.Height());
  for (int64_t y = t; y < b; ++y)
    for (int64_t x = l; x < r; ++x) BlendPixel(s, x, y, colorRef, 255);
}

}  // namespace

bool TextContext::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (!surface_ || !font_) return false;
  void* bits = nullptr;
  int32_t pitch = 0;
  if (surface_->Lock(&bits, &pitch) != DD_OK) return false;
  Surface& s = *surface_;
  const Font& font = *font_;
  const TextMetric& tm = font.metric;
  if (bkMode_ == OPAQUE && font.escapement == 0.0) {
    const TextSize ext = GetTextExtent(font, text);
    FillRect(s, x, y, int64_t(x) + ext.cx, int64_t(y) + tm.height, bkColor_);
  }
  // Pen on the baseline; with an escapement the baseline turns about (x, y).
  const double cosA = std::cos(font.escapement), sinA = std::sin(font.escapement);
  double penX = x + sinA * tm.ascent, penY = y + cosA * tm.ascent;
  const int32_t startX = x;
  size_t pos = 0, len = 0;
  while (pos < text.size()) {
    const uint32_t code = SjisCharAt(text, pos, &len);
    pos += len;
    if (!RenderGlyph(font, code, true)) continue;
    const FT_GlyphSlot slot = font.face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int64_t ox = std::llround(penX) + slot->bitmap_left, oy = std::llround(penY) - slot->bitmap_top;
    for (uint32_t r = 0; r < bm.rows; ++r) {
      const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (uint32_t c = 0; c < bm.width; ++c) BlendPixel(s, ox + c, oy + r, textColor_, row[c]);
    }
    const double adv = static_cast<double>(slot->advance.x + (font.synthBold ? font.boldStrength : 0)) / 64.0;
    const double advY = static_cast<double>(slot->advance.y) / 64.0;
    if (font.escapement != 0.0) {
      penX += adv;
      penY -= advY;
    } else {
      penX += AdvanceOf(font);
    }
  }
  if (font.desc.underline && font.escapement == 0.0) {
    const int64_t thick = std::max(1, tm.height / 16);
    const int64_t uy = int64_t(y) + tm.ascent + std::max(1, tm.descent / 2);
    FillRect(s, startX, uy, std::llround(penX), uy + thick, textColor_);
  }
  surface_->Unlock();
  return true;
}

int32_t TextContext::DrawText(std::string_view text, Rect* rect, uint32_t flags) {
  if (!font_ || !rect) return 0;
  const Font& font = *font_;
  const int32_t lineH = font.metric.height;
  const int32_t maxW = static_cast<int32_t>(std::clamp<int64_t>(int64_t(rect->right) - rect->left, 0, INT32_MAX));
  // Break into lines: at line feeds, and with DT_WORDBREAK before the word
  // that would pass the right edge. A line may also break before or after
  // any double-byte character.
  std::vector<std::string> lines;
  std::string line;
  int32_t lineW = 0;
  size_t lastBreak = std::string::npos;  // byte index in `line` after a space
  size_t pos = 0, len = 0;
  auto width = [&](std::string_view t) { return GetTextExtent(font, t).cx; };
  while (pos < text.size()) {
    const uint32_t code = SjisCharAt(text, pos, &len);
    const std::string_view ch = text.substr(pos, len);
    pos += len;
    if (code == '\r') continue;
    if (code == '\n') {
      lines.push_back(line);
      line.clear();
      lineW = 0;
      lastBreak = std::string::npos;
      continue;
    }
    const int32_t w = width(ch);
    // A single-byte word with no break before it stays whole and runs past
    // the edge, as the system's word break does.
    const bool canBreak = len == 2 || lastBreak != std::string::npos;
    if ((flags & DT_WORDBREAK) && !line.empty() && lineW + w > maxW && code != ' ' && canBreak) {
      std::string rest;
      if (len == 1 && lastBreak != std::string::npos) {
        rest = line.substr(lastBreak);
        line.resize(lastBreak);
      }
      // Spaces at a wrap take no room.
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line = rest;
      lineW = width(line);
      lastBreak = std::string::npos;
    }
    line.append(ch);
    lineW += w;
    if (code == ' ' || len == 2) lastBreak = line.size();
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);

  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const int32_t total = clamp32(int64_t(lineH) * static_cast<int64_t>(lines.size()));
  if (flags & DT_CALCRECT) {
    int32_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, width(l));
    rect->right = clamp32(int64_t(rect->left) + widest);
    rect->bottom = clamp32(int64_t(rect->top) + total);
    return total;
  }
  int64_t y = rect->top;
  for (const std::string& l : lines) {
    if (surface_ && y >= surface_->Height()) break;
    const int64_t w = width(l);
    int64_t x = rect->left;
    if (flags & DT_CENTER)
      x = rect->left + (int64_t(maxW) - w) / 2;
    else if (flags & DT_RIGHT)
      x = int64_t(rect->right) - w;
    TextOut(clamp32(x), clamp32(y), l);
    y += lineH;
  }
  return total;
}

namespace {
std::atomic<bool> gFontSetupStarted{false};
std::atomic<bool> gFontSetupDone{false};
}  // namespace

void StartFontSetup() {
  static std::once_flag started;
  std::call_once(started, [] {
    Source();  // the environment is read here, before another thread runs
    // Marked before the worker exists, so that a caller asking at once is
    // told to wait; without a thread the first font call does it itself.
    gFontSetupStarted.store(true, std::memory_order_relaxed);
    const bool running = StartWorker([] {
      // Kept results that list the installed faces serve the start-up
      // without the configuration, and the face it asks for first is opened
      // here.
      if (!Kept() || !Kept()->faces) FontConfigReady();
      Library();
      if (Kept())
        if (const std::optional<FaceMatch>* first = KeptMatch(Kept()->firstQuery); first && *first)
          SharedFace((*first)->file, (*first)->index);
      gFontSetupDone.store(true, std::memory_order_release);
    });
    if (!running) gFontSetupStarted.store(false, std::memory_order_relaxed);
  });
}

bool FontSetupReady() {
  return !gFontSetupStarted.load(std::memory_order_relaxed) || gFontSetupDone.load(std::memory_order_acquire);
}

std::vector<FontFaceInfo> EnumInstalledFaces() {
  if (Kept() && Kept()->faces) return *Kept()->faces;
  ProcessLookups& p = Process();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.read.faces) return *p.read.faces;
  }
  std::vector<FontFaceInfo> faces = ListInstalledFaces();
  if (FontConfigReady()) {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.read.faces = faces;
    KeepLookups(p);
  }
  return faces;
}

namespace fontlookups {

std::optional<FaceMatch> LookUpFace(const std::string& faceUtf8, bool japanese, int32_t weight, bool italic) {
  FaceMatch m;
  if (!CachedMatch(faceUtf8, japanese, weight, italic, &m)) return std::nullopt;
  return m;
}

bool ConfigurationRead() { return gConfigRead.load(std::memory_order_acquire); }

}  // namespace fontlookups

}  // namespace host
