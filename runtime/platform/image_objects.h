// kaDraw's image objects: the 1024-slot table, loading pictures (BMP, marked
// BMP, the program's bitmap resources, PNG), empty objects, colour keys.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/core/held_folder.h"
#include "host/video/dib.h"
#include "host/video/surface.h"

namespace kaDraw {

constexpr int32_t kObjectCount = 1024;
constexpr int32_t kFirstFreeSlot = 4;
constexpr size_t kObjectNameMax = 30;

struct DrawObject {
  std::unique_ptr<host::Surface> surface;
  char name[31] = {};   // Shift-JIS; "*" for an object created empty; empty = free
  int32_t fromPack = 0;
  int32_t kind = 2;
  int32_t colorKey = 0;  // COLORREF, or -1 for the top-left pixel
  uint16_t width = 0, height = 0;
};
extern std::array<DrawObject, kObjectCount> DrawObjectTable;
extern std::array<int32_t, kObjectCount> PictureWidth;
extern std::array<int32_t, kObjectCount> PictureHeight;

extern uint32_t LoadColorKey;
extern int32_t LoadKeyFromCorner;

// What the 3D device allows for textures (kind 3); filled by the 3D layer
// when it chooses a device. Until then textures take the picture's size.
struct TextureRules {
  bool hardwareRasterization = false;
  bool textureManagement = false;
  bool powerOfTwo = false;
  bool square = false;
  int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;  // 0: no limit
  bool useAlphaFormat = false;          // set by the first texture with a mask
  host::PixelFormat alphaFormat = host::PixelFormat::A4R4G4B4;
};
extern TextureRules Textures;

int32_t LoadObject(const std::string& nameSjis, int32_t kind, int32_t* hasAlpha = nullptr);
int32_t CreateObject(int32_t width, int32_t height, int32_t kind);
int32_t SwapObject(const std::string& nameSjis, int32_t slot, int32_t kind);
void FreeObject(int32_t slot);
void DestroyAllObjects();

// Reads a BMP (plain or 'Q'-marked) or a bitmap resource named by `path` and
// makes a surface of it for `slot`; null when no reader recognised it.
std::unique_ptr<host::Surface> LoadBitmapFile(const std::string& pathSjis, uint16_t* width,
                                              uint16_t* height, int32_t kind, int32_t slot);
int32_t SetColorKey(host::Surface* surface, int32_t color);
uint32_t GetColorKeyValue(host::Surface* surface, int32_t color);
int32_t BlitBitmapToSurface(host::Surface* surface, const host::Dib* bitmap);

// The folder pictures, sounds and music are opened from: a seam whose default
// is the executable's folder (ExecutableFolder, kaSystem::GetBasePath(0));
// tests point it at a scratch folder and put the default back.
std::string ExecutableFolder();
extern std::string (*AssetFolder)();
// The host path of a stored name under that folder.
std::string ExePathOf(const std::string& nameSjis);
// Where game data may write a stored name under that folder: its folder
// reached and held beneath it (not Ready when the name or a link on the way
// leads out, see host::PlaceBeneath); written through its Path().
host::HeldPlace ExeWritePathOf(const std::string& nameSjis);

}  // namespace kaDraw
