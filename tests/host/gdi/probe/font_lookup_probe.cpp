// Prints what this process's font lookups give, for the tests that run it
// as a program several times over a cache folder and a font configuration.
#include <cstdio>

#include "host/core/sjis.h"
#include "host/gdi/font_lookups.h"
#include "host/gdi/text.h"

int main() {
  host::StartFontSetup();
  for (const host::FontFaceInfo& f : host::EnumInstalledFaces())
    std::printf("face %s %d\n", host::SjisToUtf8(f.faceSjis).c_str(), f.charSet);
  struct Query {
    const char* face;
    bool japanese;
    int weight;
    bool italic;
  };
  const Query queries[] = {
      {"IPAGothic", true, 400, false},    {"標準ゴシック", true, 700, false}, {"ＭＳ Ｐ明朝", true, 400, true},
      {"DejaVu Sans", false, 400, false}, {"No Such Face", false, 700, true},
  };
  for (const Query& q : queries) {
    const auto m = host::fontlookups::LookUpFace(q.face, q.japanese, q.weight, q.italic);
    std::printf("match %s %d %d %d -> ", q.face, q.japanese, q.weight, q.italic);
    if (m)
      std::printf("%s %d %d %d\n", m->file.c_str(), m->index, m->weight, m->slant);
    else
      std::printf("none\n");
  }
  std::printf("configuration read %d\n", host::fontlookups::ConfigurationRead() ? 1 : 0);
  return 0;
}
