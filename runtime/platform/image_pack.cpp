// Image packs (their layout is formats/image_pack.h): pictures appended from
// image files, loaded back by name.
#include "runtime/platform/image_pack.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "formats/image_pack.h"
#include "host/core/files.h"
#include "host/core/held_folder.h"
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
bool FindRecord(const std::vector<uint8_t>& pack, const std::string& upperName, formats::ImagePackRecord* out) {
  size_t pos = 0;
  while (formats::ReadImagePackRecord(pack, &pos, out))
    if (out->name == upperName) return true;
  return false;
}

// Loads record `name` into `slot`, or into a new kind-3 object when `slot` is
// 0; the slot, or 0 after the report.
int32_t FillFromPack(const char* func, const std::string& nameSjis, int32_t slot, int32_t kind) {
  std::vector<uint8_t> pack;
  if (PackPath().empty() || !host::ReadFileCapped(PackPath(), pack, kMaxPackSize))
    return Fail(func, "パックファイル名が指定されていません", 0);
  formats::ImagePackRecord rec;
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
      o.surface->PutRaw(int32_t(x), int32_t(y), FromPackPixel(format, rec.Pixel(x, y)));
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
  const int32_t w = s ? s->Width() : 0, h = s ? s->Height() : 0;
  std::vector<uint16_t> pixels;
  pixels.reserve(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) pixels.push_back(uint16_t(ToPackPixel(host::GdiGetPixel(*s, x, y))));
  FreeObject(slot);
  // The file name without its folders.
  const std::vector<std::string> parts = host::SplitStoredPath(imageNameSjis);
  const std::string file = UpperCaseSjis(parts.empty() ? imageNameSjis : parts.back());
  const std::vector<uint8_t> record = formats::MakeImagePackRecord(uint16_t(w), uint16_t(h), file, pixels);

  // Appended by replacing the whole file, so a failure leaves the old pack;
  // never outside the game folder.
  const host::HeldPlace place = ExeWritePathOf(packNameSjis);
  if (!place.Ready()) return 0;
  // The old pack is read from the folder the new one goes to, never through
  // a link at its name (the write replaces the link, not what it names).
  std::vector<uint8_t> pack;
  const int read = host::ReadPlaceCapped(place, pack, kMaxPackSize);
  if (read != 0 && read != ENOENT) return 0;
  pack.insert(pack.end(), record.begin(), record.end());
  return host::WriteFileAtomic(place.Path(), pack) ? 1 : 0;
}

int32_t Convert(const std::string& folderSjis, const std::string& packNameSjis, int32_t restart) {
  if (host::DesktopDepth() <= 16) return Fail("kaDraw::Convert", "画面をフルカラーにして下さい", 0);
  if (restart) {
    const host::HeldPlace place = ExeWritePathOf(packNameSjis);
    if (place.Ready()) host::RemoveFile(place.Path());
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
