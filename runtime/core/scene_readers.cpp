#include "runtime/core/scene_readers.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "host/core/files.h"
#include "host/core/paths.h"
#include "runtime/core/state.h"
#include "runtime/core/warn.h"

namespace {

constexpr const char* kMsgSceneFile = "シーンファイルが開けませんでした。\nアプリケーションを終了します。";
constexpr const char* kMsgEventFile = "イベントデータファイルが開けませんでした。\nアプリケーションを終了します。";
constexpr const char* kMsgIncludeFile =
    "イベントデータファイルが開けませんでした。(インクルードイベント)\nアプリケーションを終了します。";
constexpr const char* kMsgMapFile = "マップファイルが開けませんでした。\nアプリケーションを終了します。";
constexpr const char* kMsgTextFile = "テキストファイルが開けませんでした。\nアプリケーションを終了します。";

// No packer output is longer than two bytes per decoded byte.
constexpr size_t kMaxPackedFileSize = 4 + 2 * static_cast<size_t>(kMaxPackedLength) + 64;
constexpr size_t kMaxTextFileSize = size_t{64} << 20;
constexpr size_t kMaxMapFileSize = kMapHeaderSize + static_cast<size_t>(kMaxMapCells) + 4 + kHitTableSize;

void Fail(const char* msgUtf8) {
  WarnBox(msgUtf8);
  QuitFlag = 1;
}

SceneRect LoadTrailer(const uint8_t* p) {
  SceneRect r;
  r.left = ev::LoadI32(p, 0);
  r.top = ev::LoadI32(p, 4);
  r.right = ev::LoadI32(p, 8);
  r.bottom = ev::LoadI32(p, 12);
  r.keyMode = p[16];
  r.r = p[17];
  r.g = p[18];
  r.b = p[19];
  return r;
}

}  // namespace

std::string StoredToHostPath(const std::string& storedPath) { return host::ResolvePath("", storedPath); }

bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxBytes) {
  return host::ReadFileCapped(hostPath, out, maxBytes);
}

PackedResult DecodePackedEventFile(std::span<const uint8_t> file, DecodedEventFile& out) {
  if (file.size() < 4) return PackedResult::kBad;
  const uint32_t L = ev::LoadI32(file.data(), 0);
  if (L < 1 || L > kMaxPackedLength) return PackedResult::kBad;
  std::vector<uint8_t> dec(static_cast<size_t>(L) + 1, 0);
  size_t d = 0;
  for (size_t i = 4; i < file.size() && d < L;) {
    const uint8_t b = file[i++];
    if (b != 0) {
      dec[d++] = b;
      continue;
    }
    if (i >= file.size()) break;  // a zero without its count ends the stream
    size_t run = file[i++];
    if (run > L - d) run = L - d;
    d += run;  // the buffer is already zero
  }
  if (d < static_cast<size_t>(kEventHeaderSize)) return PackedResult::kBad;
  SceneHeader h;
  const uint8_t* p = dec.data();
  h.count = ev::LoadI32(p, 0);
  h.drawSize = ev::LoadI32(p, 4);
  h.dataSize = ev::LoadI32(p, 8);
  h.charSize = ev::LoadI32(p, 12);
  h.firstChar = ev::LoadI32(p, 16);
  h.charCount = ev::LoadI32(p, 20);
  if (h.count < 1 || h.count > kMaxEventCount) return PackedResult::kBad;
  if (h.drawSize < 0 || h.dataSize < 0 || h.charSize < 0) return PackedResult::kBad;
  if (int64_t{h.drawSize} + h.dataSize + h.charSize != h.count) return PackedResult::kBad;
  if (h.firstChar != h.drawSize + h.dataSize) return PackedResult::kBad;
  const size_t need = kEventHeaderSize + static_cast<size_t>(h.count) * kEventRecordSize + kEventTrailerSize;
  // The decoded length L counts the final 0xFF; the stream must really hold the file.
  if (need > static_cast<size_t>(L) - 1 || need > d) return PackedResult::kBad;
  out.header = h;
  out.records.assign(p + kEventHeaderSize, p + kEventHeaderSize + static_cast<size_t>(h.count) * kEventRecordSize);
  out.trailer = LoadTrailer(p + need - kEventTrailerSize);
  return PackedResult::kOk;
}

PackedResult ReadPackedEventFile(const std::string& storedPath, DecodedEventFile& out) {
  std::vector<uint8_t> file;
  FILE* probe = std::fopen(StoredToHostPath(storedPath).c_str(), "rb");
  if (!probe) return PackedResult::kCannotOpen;
  std::fclose(probe);
  if (!ReadWholeFile(StoredToHostPath(storedPath), file, kMaxPackedFileSize)) return PackedResult::kBad;
  return DecodePackedEventFile(file, out);
}

void ParseSceneList(std::span<const uint8_t> file) {
  SceneRows.clear();
  sceneRowsLast = -1;
  if (file.size() < 4) return;
  const int32_t last = ev::LoadI32(file.data(), 0);
  if (last < 0) return;
  // Only rows the file really holds are kept.
  const size_t held = (file.size() - 4) / kStageInfoSize;
  const size_t want = std::min(static_cast<size_t>(last) + 1, held);
  SceneRows.resize(want);
  for (size_t i = 0; i < want; ++i) {
    const uint8_t* r = file.data() + 4 + i * kStageInfoSize;
    SceneRows[i].scene = ev::LoadI32(r, 0);
    SceneRows[i].code = ev::LoadI32(r, 4);
    std::memcpy(SceneRows[i].text.data(), r + 8, kStageTextSize);
  }
  sceneRowsLast = static_cast<int32_t>(want) - 1;
}

void ReadSceneList(const std::string& hostPath) {
  std::vector<uint8_t> file;
  // A row count above what an int32 index allows cannot come from a real file.
  constexpr size_t kMaxSceneFile = 4 + (size_t{1} << 26);
  if (!ReadWholeFile(hostPath, file, kMaxSceneFile)) {
    SceneRows.clear();
    sceneRowsLast = -1;
    Fail(kMsgSceneFile);
    return;
  }
  ParseSceneList(file);
}

bool LoadPackedEventFile(const std::string& storedPath) {
  DecodedEventFile f;
  if (ReadPackedEventFile(storedPath, f) != PackedResult::kOk) {
    Fail(kMsgEventFile);
    return false;
  }
  ev::Allocate(f.header.count);
  std::memcpy(EventArray, f.records.data(), f.records.size());
  SceneEventHeader = f.header;
  SceneViewport = f.trailer;
  return true;
}

void ResolveIncludeEvents() {
  const int32_t n = EventCount;
  for (int32_t i = 0; i < n; ++i) {
    if (ev::Kind(i) != ev::kInclude) continue;
    const uint8_t* b = ev::Block(i);
    const int32_t first = ev::LoadI32(b, 0);
    const int32_t count = ev::LoadI32(b, 4);
    // A path that fills all 128 bytes has no terminator.
    const char* raw = reinterpret_cast<const char*>(b + kIncludePathOffset);
    const std::string path(raw, strnlen(raw, kIncludePathSize));
    DecodedEventFile src;
    if (ReadPackedEventFile(path, src) != PackedResult::kOk) {
      Fail(kMsgIncludeFile);
      return;
    }
    if (count < 1) continue;
    const int64_t s = src.header.count;
    if (first < 0 || int64_t{first} + count > s || int64_t{i} + count > n) {
      WarnBoxSjis(path);
      Fail(kMsgIncludeFile);
      return;
    }
    std::memcpy(ev::Record(i), src.records.data() + static_cast<size_t>(first) * kEventRecordSize,
                static_cast<size_t>(count) * kEventRecordSize);
  }
}

bool ParseMapRecord(std::span<const uint8_t> file, MapRecord& out) {
  out = MapRecord{};
  if (file.size() < static_cast<size_t>(kMapHeaderSize)) return false;
  const uint8_t* p = file.data();
  out.width = ev::LoadI32(p, 0);
  out.height = ev::LoadI32(p, 4);
  out.chipSize = ev::LoadI32(p, 8);
  out.pictureId = ev::LoadI32(p, 12);
  out.chipsPerRow = ev::LoadI32(p, 16);
  out.outsideChip = ev::LoadI32(p, 20);
  out.displayAcross = ev::LoadI32(p, 24);
  out.displayDown = ev::LoadI32(p, 28);
  size_t pos = kMapHeaderSize;
  if (out.width > 0 && out.height > 0) {
    if (out.width > kMaxMapSide || out.height > kMaxMapSide ||
        int64_t{out.width} * out.height > kMaxMapCells)
      return false;
    const size_t cells = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.cells.assign(cells, 0);
    // Cells the file does not hold stay 0.
    const size_t have = std::min(cells, file.size() - pos);
    std::memcpy(out.cells.data(), p + pos, have);
    pos += have;
    if (have < cells) return true;
  }
  if (file.size() - pos < 4) return true;  // ends before the flag: flag 0
  out.hitFlag = ev::LoadI32(p, pos);
  pos += 4;
  if (out.hitFlag == 1) {
    if (file.size() - pos < static_cast<size_t>(kHitTableSize)) {
      out.hitFlag = 0;
      return true;
    }
    for (int c = 0; c < 256; ++c) {
      const uint8_t* h = p + pos + static_cast<size_t>(c) * kChipHitSize;
      out.hits[c] = ChipHit{ev::LoadI32(h, 0), ev::LoadI32(h, 4), ev::LoadI32(h, 8), ev::LoadF32(h, 12)};
    }
  }
  return true;
}

std::unique_ptr<MapRecord> LoadMapRecord(const std::string& storedPath) {
  auto rec = std::make_unique<MapRecord>();
  std::vector<uint8_t> file;
  if (!ReadWholeFile(StoredToHostPath(storedPath), file, kMaxMapFileSize) || !ParseMapRecord(file, *rec)) {
    Fail(kMsgMapFile);
    *rec = MapRecord{};
    rec->cells.assign(1, 0);
  }
  return rec;
}

std::vector<std::string> SplitMessageText(std::span<const uint8_t> file) {
  std::string text;
  if (!file.empty() && file[0] == 0xFF) {
    text.reserve(file.size() - 1);
    for (size_t i = 1; i < file.size(); ++i) text.push_back(static_cast<char>(~file[i]));
  } else {
    text.assign(file.begin(), file.end());
  }
  // The text ends at its first zero byte, as a C string would.
  if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
  std::vector<std::string> messages;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      messages.push_back(text.substr(start, i - start));
      ++i;  // the second percent closes the separator
      start = i + 1;
    }
  }
  return messages;
}

void ReadTextFile(const std::string& storedPath) {
  FreeTextTable();
  std::vector<uint8_t> file;
  if (!ReadWholeFile(StoredToHostPath(storedPath), file, kMaxTextFileSize)) {
    Fail(kMsgTextFile);
    return;
  }
  MessageTable = SplitMessageText(file);
}

void FreeTextTable() { std::vector<std::string>().swap(MessageTable); }
