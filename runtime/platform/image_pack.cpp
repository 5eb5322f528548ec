// Image packs: pictures kept in one file as X1R5G5B5 pixels, each record
// {uint16 width, uint16 height, upper-case name and NUL, width x height
// uint16 pixels from the top row}, no header and no count.
#include "runtime/platform/image_pack.h"

#include <cstring>
#include <vector>

#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"
#include "host/gdi/pixels.h"
#include "host/video/display.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"

namespace kaDraw {

using detail::Fail;
using detail::Log;

namespace {

// A pack holds pictures, not a game's worth of anything: 1 GiB is far past
// any real one and keeps a bad path from reading a device.
constexpr size_t kMaxPackSize = size_t{1} << 30;

std::string& PackPath() {
  static std::string path;
  return path;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8 & 0xFF));
}

uint32_t GetU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// X1R5G5B5 of a COLORREF: each channel's top five bits; a colour that is not
// black but whose five-bit channels are all 0 keeps blue 1, so it does not
// turn into the colour key.
uint32_t ToPackPixel(uint32_t colorRef) {
  colorRef &= 0xFFFFFF;
  const uint32_t r = (colorRef & 0xFF) >> 3, g = (colorRef >> 8 & 0xFF) >> 3, b = (colorRef >> 16 & 0xFF) >> 3;
  uint32_t p = r << 10 | g << 5 | b;
  if (p == 0 && colorRef != 0) p = 1;
  return p;
}

// A pack pixel in `format`. 16-bit screens take the five-bit channels at
// their five-bit shifts; deeper ones get each channel widened to eight bits.
uint32_t FromPackPixel(host::PixelFormat format, uint32_t p) {
  const uint32_t r = p >> 10 & 31, g = p >> 5 & 31, b = p & 31;
  if (host::BytesPerPixel(format) == 2) {
    const PixelFormatInfo& f = ScreenPixelFormat;
    return r << f.red5Shift | g << f.green5Shift | b << f.blue5Shift;
  }
  auto widen = [](uint32_t c) { return c << 3 | c >> 2; };
  return host::ColorRefToPixel(format, widen(r) | widen(g) << 8 | widen(b) << 16);
}

// Finds the record named `upperName`; false when the pack ends first or a
// record is cut short.
struct Record {
  uint32_t width = 0, height = 0;
  const uint8_t* pixels = nullptr;
};
bool FindRecord(const std::vector<uint8_t>& pack, const std::string& upperName, Record* out) {
  size_t pos = 0;
  while (pack.size() - pos >= 4) {
    const uint32_t w = GetU16(&pack[pos]), h = GetU16(&pack[pos + 2]);
    pos += 4;
    const void* nul = std::memchr(pack.data() + pos, 0, pack.size() - pos);
    if (!nul) return false;
    const size_t nameEnd = size_t(static_cast<const uint8_t*>(nul) - pack.data());
    const std::string name(reinterpret_cast<const char*>(pack.data() + pos), nameEnd - pos);
    pos = nameEnd + 1;
    const size_t bytes = size_t(w) * h * 2;
    if (pack.size() - pos < bytes) return false;
    if (name == upperName) {
      *out = {w, h, pack.data() + pos};
      return true;
    }
    pos += bytes;
  }
  return false;
}

// Loads record `name` into `slot`, or into a new kind-3 object when `slot` is
// 0; the slot, or 0 after the report.
int32_t FillFromPack(const char* func, const std::string& nameSjis, int32_t slot, int32_t kind) {
  std::vector<uint8_t> pack;
  if (PackPath().empty() || !host::ReadFileCapped(PackPath(), pack, kMaxPackSize))
    return Fail(func, "パックファイル名が指定されていません", 0);
  Record rec;
  if (nameSjis.size() > kObjectNameMax || !FindRecord(pack, UpperCaseSjis(nameSjis), &rec))
    return Fail(func, "BMPファイルを読み込めません", 0);
  Log("%s\n", nameSjis.c_str());
  Log("　Sprite > ");
  if (slot == 0) {
    slot = CreateObject(int32_t(rec.width), int32_t(rec.height), 3);
    if (!slot) return 0;
  }
  DrawObject& o = DrawObjectTable[size_t(slot)];
  const host::PixelFormat format = ScreenFormat();
  o.surface.reset(host::CreateSurface(int32_t(rec.width), int32_t(rec.height), format,
                                      kind == 1 ? host::MemoryKind::System : host::MemoryKind::Video));
  if (!o.surface) {
    o.name[0] = 0;
    o.width = o.height = 0;
    return Fail(func, "スプライトを作成できません", 0);
  }
  for (uint32_t y = 0; y < rec.height; ++y)
    for (uint32_t x = 0; x < rec.width; ++x)
      o.surface->PutRaw(int32_t(x), int32_t(y), FromPackPixel(format, GetU16(rec.pixels + (size_t(y) * rec.width + x) * 2)));
  SetColorKey(o.surface.get(), o.colorKey);
  std::strncpy(o.name, nameSjis.c_str(), kObjectNameMax);
  o.name[kObjectNameMax] = 0;
  o.width = uint16_t(rec.width);
  o.height = uint16_t(rec.height);
  PictureWidth[size_t(slot)] = int32_t(rec.width);
  PictureHeight[size_t(slot)] = int32_t(rec.height);
  o.fromPack = 1;
  o.kind = 2;
  return slot;
}

}  // namespace

std::string UpperCaseSjis(const std::string& sjis) {
  std::string out = sjis;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t c = uint8_t(out[i]);
    if (host::IsDBCSLeadByte(c) && i + 1 < out.size()) {
      ++i;  // the trail byte is part of the character
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = char(c - 'a' + 'A');
  }
  return out;
}

void SetPackFile(const std::string& nameSjis) { PackPath() = ExePathOf(nameSjis); }

const std::string& PackFilePath() { return PackPath(); }

int32_t AppendPackImage(const std::string& packNameSjis, const std::string& imageNameSjis) {
  const int32_t slot = LoadObject(imageNameSjis, 1);
  if (!slot) return 0;
  const host::Surface* s = DrawObjectTable[size_t(slot)].surface.get();
  std::vector<uint8_t> record;
  const int32_t w = s ? s->Width() : 0, h = s ? s->Height() : 0;
  PutU16(record, uint32_t(w));
  PutU16(record, uint32_t(h));
  // The file name without its folders.
  const std::vector<std::string> parts = host::SplitStoredPath(imageNameSjis);
  const std::string file = UpperCaseSjis(parts.empty() ? imageNameSjis : parts.back());
  record.insert(record.end(), file.begin(), file.end());
  record.push_back(0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) PutU16(record, ToPackPixel(host::GdiGetPixel(*s, x, y)));
  FreeObject(slot);

  // Appended by replacing the whole file, so a failure leaves the old pack;
  // never outside the game folder.
  const std::string path = ExeWritePathOf(packNameSjis);
  if (path.empty()) return 0;
  std::vector<uint8_t> pack;
  if (host::IsRegularFile(path) && !host::ReadFileCapped(path, pack, kMaxPackSize)) return 0;
  pack.insert(pack.end(), record.begin(), record.end());
  return host::WriteFileAtomic(path, pack) ? 1 : 0;
}

int32_t Convert(const std::string& folderSjis, const std::string& packNameSjis, int32_t restart) {
  if (host::DesktopDepth() <= 16) return Fail("kaDraw::Convert", "画面をフルカラーにして下さい", 0);
  if (restart) {
    const std::string path = ExeWritePathOf(packNameSjis);
    if (!path.empty()) host::RemoveFile(path);
  }
  int32_t added = 0;
  for (const std::string& name : host::FilesInFolder(ExePathOf(folderSjis))) {
    const std::string sjis = host::Utf8ToSjis(name);
    const std::string upper = UpperCaseSjis(sjis);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".BMP") != 0) continue;
    std::string stored = folderSjis;
    if (!stored.empty() && stored.back() != '\\' && stored.back() != '/') stored += '\\';
    added += AppendPackImage(packNameSjis, UpperCaseSjis(stored + sjis));
  }
  return added;
}

int32_t LoadPack(const std::string& nameSjis) {
  Log("LoadPack = ");
  return FillFromPack("kaDraw::LoadPack", nameSjis, 0, 3);
}

int32_t SwapPack(const std::string& nameSjis, int32_t slot, int32_t kind) {
  Log("SwapPack = ");
  if (slot < kFirstFreeSlot || slot >= kObjectCount) return Fail("kaDraw::SwapPack", "BMPファイルを読み込めません", 0);
  // Reloaded into the same slot: callers (the surface restore) keep its number.
  DrawObject& o = DrawObjectTable[size_t(slot)];
  o.surface.reset();
  o.name[0] = 0;
  const int32_t r = FillFromPack("kaDraw::SwapPack", nameSjis, slot, kind);
  if (!r) o.width = o.height = 0;
  return r;
}

}  // namespace kaDraw
