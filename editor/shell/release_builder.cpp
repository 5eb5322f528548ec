#include "editor/shell/release_builder.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_access.h"
#include "editor/shell/file_util.h"
#include "editor/shell/scene_store.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor {

namespace {

std::string LowerAscii(std::string s) {
  for (size_t k = 0; k < s.size(); ++k) {
    const uint8_t c = uint8_t(s[k]);
    if (host::IsDBCSLeadByte(c))
      ++k;
    else if (c >= 'A' && c <= 'Z')
      s[k] = char(c - 'A' + 'a');
  }
  return s;
}

std::string CutAtNul(const std::string& s) {
  const size_t z = s.find('\0');
  return z == std::string::npos ? s : s.substr(0, z);
}

std::string TrimSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// A row value the release may touch: ".\" followed by a path that stays
// inside the folder (no "..", no drive, no root).
bool IsReleasablePath(const std::string& value) {
  if (value.size() < 2 || value[0] != '.' || value[1] != '\\') return false;
  if (!host::StoredPathStaysInside(value)) return false;
  // A colon names a drive or a stream where these files were made.
  for (const std::string& part : host::SplitStoredPath(value))
    if (part.find(':') != std::string::npos) return false;
  return true;
}

// Shift-JIS texts of the failure box: the reason, and the path it names
// (else the source of the last copy begun).
struct ReleaseFailure {
  std::string reason;
  std::optional<std::string> path;
};

ReleaseFailure SystemFailure(const std::string& errorUtf8) { return {host::Utf8ToSjis(errorUtf8), std::nullopt}; }

// Release and 削除 touch only files whose real path lies inside the real
// release folder: a linked folder inside it would carry a copy, or a delete,
// anywhere (into the game's own folders, or out of the game). Such a folder
// is refused, named; a link where a file goes is replaced (copies) or itself
// removed (削除), never followed.

class Releaser {
 public:
  Releaser(std::string out, bool transform)
      : work_(State().gWorkFolder), out_(TrimSlash(std::move(out))), transform_(transform) {}

  void Run() {
    auto& rows = State().gSceneRows;
    // Every folder along every row's path.
    for (const SceneRow& row : rows) {
      const std::string value = CutAtNul(row.value);
      if (!IsReleasablePath(value)) continue;
      auto parts = host::SplitStoredPath(value);
      std::string stored = ".";
      for (size_t k = 0; k + 1 < parts.size(); ++k) {
        stored += "\\" + parts[k];
        const std::string dir = host::ResolvePath(out_, stored);
        RefuseLinks(dir + "/");
        std::string error;
        if (!host::MakeFolder(dir, &error)) throw SystemFailure(error);
      }
    }
    // The files of every row.
    for (const SceneRow& row : rows) {
      const std::string value = CutAtNul(row.value);
      if (value.size() < 2 || value[0] != '.' || value[1] != '\\') continue;
      if (!IsReleasablePath(value)) Fail(EINVAL, host::Utf8ToSjis(work_) + value.substr(1));
      CopyRow(row.code, value);
    }
    // MIDI files of the work folder's top level.
    int error = 0;
    for (const std::string& name : host::FilesInFolder(work_, &error)) {
      if (name.size() < 4) continue;
      if (LowerAscii(name.substr(name.size() - 4)) != ".mid") continue;
      Plain(work_ + (work_.empty() || work_.back() == '/' ? "" : "/") + name, Fresh(out_ + "/" + name));
    }
    if (error) Fail(error);
    // The release runtime.
    Plain(host::ResolvePath(work_, kReleaseRuntime), Fresh(out_ + "/" + kReleaseRuntime));
  }

  const std::string& LastSource() const { return lastSource_; }

 private:
  [[noreturn]] void Fail(int err, std::optional<std::string> source = std::nullopt) {
    if (source) lastSource_ = *source;
    throw SystemFailure(std::strerror(err));
  }

  // A folder of `target` below the release folder that is a link ends the
  // release before anything is written through it.
  void RefuseLinks(const std::string& target) {
    const std::string linked = host::LinkOnTheWay(out_, target);
    if (!linked.empty()) throw ReleaseFailure{Sjis("リンクされたフォルダには書き込みません。"), host::Utf8ToSjis(linked)};
  }

  std::string Source(const std::string& stored) { return host::ResolvePath(work_, stored); }
  std::string Target(const std::string& stored) { return Fresh(host::ResolvePath(out_, stored)); }

  // A release file that is a link gives way to the copy: the link itself is
  // removed, so the copy never lands where it points (nor is refused as the
  // source's own file, where it points back into the game).
  std::string Fresh(const std::string& target) {
    RefuseLinks(target);
    if (host::IsLink(target) && !host::RemoveFile(target)) Fail(errno);
    return target;
  }

  void Begin(const std::string& source) {
    lastSource_ = host::Utf8ToSjis(source);
    if (!IsRegularFile(source)) Fail(ENOENT);
  }

  void Plain(const std::string& source, const std::string& target) {
    Begin(source);
    std::string error;
    if (!CopyFileReplace(source, target, &error)) throw SystemFailure(error);
  }

  // A picture in release form, else a plain copy.
  void Picture(bool png, const std::string& source, const std::string& target) {
    Begin(source);
    const int32_t made = png ? fileaccess::PNGCopy(source, target) : fileaccess::BMPCopy(source, target);
    if (made == 0) Plain(source, target);
  }

  void CopyRow(int32_t code, const std::string& value) {
    const std::string lower = LowerAscii(value);
    const std::string source = Source(value), target = Target(value);
    const bool png = lower.find(".png") != std::string::npos;
    const std::string maskSource = Source(value + "a.png");
    const bool hasMask = png && IsRegularFile(maskSource);
    if (transform_) {
      if (png) {
        Picture(true, source, target);
        if (hasMask) Picture(true, maskSource, Target(value + "a.png"));
      } else if (lower.find(".bmp") != std::string::npos) {
        Picture(false, source, target);
      } else if (lower.find(".txt") != std::string::npos) {
        Begin(source);
        fileaccess::TXTCopy(source, target);
      } else if (code == kCodeSound && lower.find(".wav") != std::string::npos) {
        Begin(source);
        fileaccess::WAVCopy(source, target);
      } else {
        Plain(source, target);
      }
    } else {
      Plain(source, target);
      if (hasMask) Plain(maskSource, Target(value + "a.png"));
    }
  }

  std::string work_, out_;
  bool transform_;
  std::string lastSource_;
};

bool SameFolder(const std::string& a, const std::string& b) {
  if (host::SameFile(a, b)) return true;
  return LowerAscii(host::Utf8ToSjis(TrimSlash(a))) == LowerAscii(host::Utf8ToSjis(TrimSlash(b)));
}

bool IsValidFolderName(const std::string& nameSjis) {
  if (nameSjis.empty() || nameSjis == "." || nameSjis == "..") return false;
  for (size_t k = 0; k < nameSjis.size(); ++k) {
    const uint8_t c = uint8_t(nameSjis[k]);
    if (host::IsDBCSLeadByte(c)) {
      ++k;
      continue;
    }
    if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

bool IsUsableReleaseFolder(const std::string& outputFolder) {
  if (SameFolder(outputFolder, State().gWorkFolder)) return false;
  return !host::StoredPathExists(outputFolder, "VelkEditor");
}

bool CanCreateReleaseSubfolder(const std::string& outputFolder, const std::string& nameSjis) {
  const std::string name = Trim(nameSjis);
  if (name == Sjis("ここに作成するフォルダを入力します")) return false;
  if (!IsValidFolderName(name)) return false;
  return !host::StoredPathExists(outputFolder, ".\\" + name);
}

std::string CreateReleaseSubfolder(const std::string& outputFolder, const std::string& nameSjis) {
  const std::string name = Trim(nameSjis);
  if (!CanCreateReleaseSubfolder(outputFolder, name)) return std::string();
  const std::string dir = TrimSlash(outputFolder) + "/" + host::SjisToUtf8(name);
  if (host::IsFolder(dir) || !host::MakeFolder(dir)) return std::string();
  return dir;
}

bool BuildRelease(const std::string& outputFolder, bool transform) {
  auto& s = State();
  // The release's scene file (and the release forms) are written by the
  // file library: without it, nothing is written at all.
  if (!fileaccess::Available()) {
    ShowMessage(Sjis("リリースに失敗しました。") + "\r" + host::Utf8ToSjis(fileaccess::LoadFailure()),
                host::MB_ICONERROR);
    return false;
  }
  Releaser r(outputFolder, transform);
  try {
    r.Run();
    // The release's scene file carries the released-game row; the rows in
    // memory go back to the work folder's.
    AddSceneEntry(0, kCodeReleased, "1");
    const std::string scene = TrimSlash(outputFolder) + "/scene.scn";
    const bool saved = SaveSceneDefinition(scene);
    LoadSceneDefinition(host::ResolvePath(s.gWorkFolder, "scene.scn"));
    if (!saved) throw ReleaseFailure{Sjis("ファイルを書き込めませんでした。"), host::Utf8ToSjis(scene)};
  } catch (const ReleaseFailure& f) {
    ShowMessage(Sjis("リリースに失敗しました。") + "\r" + f.reason + "\r" + f.path.value_or(r.LastSource()),
                host::MB_ICONERROR);
    return false;
  }
  ShowMessage(Sjis("リリースに成功しました。"), host::MB_ICONINFORMATION);
  return true;
}

bool DeleteRelease(const std::string& outputFolder) {
  const std::string out = TrimSlash(outputFolder);
  // What 削除 would remove: the rows' files and their masks. One behind a
  // linked folder could be the author's own (the game's pictures) or lie
  // outside the game, so the command is refused, naming the link, before
  // anything is removed.
  std::vector<std::string> targets;
  for (const SceneRow& row : State().gSceneRows) {
    const std::string value = CutAtNul(row.value);
    if (!IsReleasablePath(value)) continue;
    targets.push_back(host::ResolvePath(out, value));
    if (LowerAscii(value).find(".png") != std::string::npos) targets.push_back(host::ResolvePath(out, value + "a.png"));
  }
  for (const std::string& target : targets) {
    const std::string linked = host::LinkOnTheWay(out, target);
    if (linked.empty()) continue;
    ShowMessage(Sjis("フォルダの内容を削除できませんでした。") + "\r" + Sjis("リンクされたフォルダの中は削除しません。") +
                    "\r" + host::Utf8ToSjis(linked),
                host::MB_ICONERROR);
    return false;
  }
  if (ShowMessage(Sjis("フォルダの内容を削除します。よろしいですか？"),
                  host::MB_YESNO | host::MB_ICONQUESTION) != host::IDYES)
    return false;
  // A file that is a link is removed itself (RemoveFile never follows it).
  for (const std::string& target : targets)
    if (IsRegularFile(target)) host::RemoveFile(target);
  host::RemoveFile(out + "/scene.scn");
  host::RemoveFile(out + "/" + kReleaseRuntime);
  return true;
}

}  // namespace editor
