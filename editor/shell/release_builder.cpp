#include "editor/shell/release_builder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_access.h"
#include "editor/shell/file_util.h"
#include "editor/shell/scene_store.h"
#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/held_folder.h"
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

// Release and 削除 touch only files inside the release folder: a linked
// folder in it that leads out would carry a copy, or a delete, anywhere (into
// the game's own folders, or out of the game). Such a folder is refused,
// named; a link where a file goes is replaced (copies) or itself removed
// (削除), never followed. Both work through the release folder held open,
// each file's folder reached beneath it (host::PlaceBeneath) and held while
// the file is written or removed, so a folder renamed or swapped for a link
// meanwhile changes nothing of where they write: the release then stops,
// saying the folder changed while it ran.

// `path` below the held folder `held` as the author knows it: under the
// name `shown` of the folder they chose. Shift-JIS.
std::string Shown(const std::string& held, const std::string& shown, const std::string& path) {
  if (host::PathIsWithin(path, held)) return host::Utf8ToSjis(shown + path.substr(held.size()));
  return host::Utf8ToSjis(path);
}

bool StartsWithSignature(const std::string& path, bool png) {
  static const uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kBmp[2] = {'B', 'M'};
  const uint8_t* sig = png ? kPng : kBmp;
  const size_t n = png ? sizeof kPng : sizeof kBmp;
  std::vector<uint8_t> head;
  return host::ReadFileHead(path, head, n) && head.size() == n && std::memcmp(head.data(), sig, n) == 0;
}

// A file of the release about to be written or removed: `path` in its
// folder, held open while it is worked on; `named` as it is named below
// the release folder.
struct Spot {
  host::HeldPlace place;
  std::string path;
  std::string named;
};

const char kLinkedFolder[] = "リンクされたフォルダには書き込みません。";
const char kFolderChanged[] = "リリースの途中でフォルダが変わりました。";
const char kLinkedDelete[] = "リンクされたフォルダの中は削除しません。";
// A row that leads, through plain folders of a release folder holding the
// work folder, into the work folder's own folders.
const char kWorkFolderWrite[] = "作業フォルダの中には書き込みません。";
const char kWorkFolderDelete[] = "作業フォルダの中は削除しません。";
// A file 削除 saw that was not where it was when it came to remove it.
const char kDeleteFolderChanged[] = "削除の途中でフォルダが変わりました。";

// True when the place's folder is one of the work folder's, reached through
// a link inside a release folder that holds the work folder: a copy there
// would replace the game's own file, a delete remove it.
bool IntoTheWorkFolder(const host::HeldFolder& release, const host::HeldFolder& folder) {
  const std::string work = host::RealPath(State().gWorkFolder);
  if (work.empty() || host::PathIsWithin(release.RealPath(), work)) return false;
  return host::PathIsWithin(folder.RealPath(), work);
}
bool IntoTheWorkFolder(const host::HeldFolder& release, const host::HeldPlace& place) {
  return IntoTheWorkFolder(release, *place.folder);
}

// True when a folder on the way of `stored` below the release folder is a
// link: what tells a link into the work folder from plain folders of a
// release folder that holds it, for the box only.
bool ThroughALink(const host::HeldFolder& release, const std::string& stored) {
  const std::vector<std::string> parts = host::SplitStoredPath(stored);
  std::string prefix;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    prefix += (k ? "\\" : "") + parts[k];
    if (host::IsLink(host::ResolvePath(release.Path(), prefix))) return true;
  }
  return false;
}

// Something (a file, a link, a folder, a pipe) stands at `path`.
bool Stands(const std::string& path) { return host::IsLink(path) || host::PathExists(path); }

// A file 削除 removes: a stored path below the release folder, or (`top`)
// one of the release folder's own files, by its exact name; `seen` once a
// check found something at its name.
struct Removal {
  std::string stored;
  bool top = false;
  bool seen = false;
};

// Where `d` is now: 0 with its folder held in *place, else why not (as
// PlaceBeneath says).
int Reach(const host::HeldFolder& release, const Removal& d, host::HeldPlace* place, std::string* at = nullptr) {
  if (!d.top) return host::PlaceBeneath(release, d.stored, place, false, at);
  place->folder = std::make_shared<const host::HeldFolder>(release, ".");
  place->name = d.stored;
  return place->Ready() ? 0 : place->folder->ErrorNumber();
}

class Releaser {
 public:
  // `held`: the release folder held open; `shown`: the name it was chosen by.
  Releaser(const host::HeldFolder& held, std::string shown, bool transform)
      : work_(State().gWorkFolder), held_(held), out_(held.Path()), shown_(std::move(shown)), transform_(transform) {}

  void Run() {
    auto& rows = State().gSceneRows;
    // Every folder along every row's path, each made inside the one before
    // where it is missing. A folder that leads out of the release folder
    // ends the release before anything is written.
    for (const SceneRow& row : rows) {
      const std::string value = CutAtNul(row.value);
      if (!IsReleasablePath(value)) continue;
      host::HeldPlace place;
      std::string at;
      int err = host::PlaceBeneath(held_, value, &place, false, &at);
      if (err == ENOENT && !at.empty()) {
        // Folders are missing: none is made in one of the work folder's.
        const size_t slash = at.rfind('/');
        const host::HeldFolder parent(held_, slash == std::string::npos ? "." : at.substr(0, slash));
        if (parent.Ready() && IntoTheWorkFolder(held_, parent)) throw IntoWork(value);
        err = host::PlaceBeneath(held_, value, &place, true, &at);
      }
      if (err == EXDEV) throw ReleaseFailure{Sjis(kLinkedFolder), Shown(out_, shown_, out_ + "/" + at)};
      // Gone as soon as it was made: renamed or removed meanwhile.
      if (err == ENOENT && !at.empty()) throw ReleaseFailure{Sjis(kFolderChanged), Shown(out_, shown_, out_ + "/" + at)};
      if (err) throw SystemFailure(host::PlaceErrorText(err));
      if (IntoTheWorkFolder(held_, place)) throw IntoWork(value);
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
      Plain(work_ + (work_.empty() || work_.back() == '/' ? "" : "/") + name, AtTop(name));
    }
    if (error) Fail(error);
    // The release runtime.
    Plain(host::ResolvePath(work_, kReleaseRuntime), AtTop(kReleaseRuntime));
  }

  const std::string& LastSource() const { return lastSource_; }

 private:
  [[noreturn]] void Fail(int err, std::optional<std::string> source = std::nullopt) {
    if (source) lastSource_ = *source;
    throw SystemFailure(host::ErrorText(err));
  }

  std::string Source(const std::string& stored) { return host::ResolvePath(work_, stored); }

  // The folder of a row's release file, as the author knows it.
  std::string FolderShown(const std::string& stored) {
    const std::string path = host::ResolvePath(out_, stored);
    return Shown(out_, shown_, path.substr(0, path.rfind('/')));
  }

  // A row whose folder is one of the work folder's: reached through a link,
  // or by plain folders where the release folder holds the work folder.
  ReleaseFailure IntoWork(const std::string& stored) {
    return {Sjis(ThroughALink(held_, stored) ? kLinkedFolder : kWorkFolderWrite), FolderShown(stored)};
  }

  // Where a row's release file goes: its folder, made above, reached again
  // beneath the release folder and held. One that is no longer there, or
  // leads out now, was renamed or swapped while the release ran.
  Spot Target(const std::string& stored) {
    Spot spot;
    std::string at;
    if (const int err = host::PlaceBeneath(held_, stored, &spot.place, false, &at)) {
      if (!at.empty()) throw ReleaseFailure{Sjis(kFolderChanged), Shown(out_, shown_, out_ + "/" + at)};
      throw SystemFailure(host::PlaceErrorText(err));
    }
    if (IntoTheWorkFolder(held_, spot.place)) throw IntoWork(stored);
    spot.named = host::ResolvePath(out_, stored);
    return Fresh(std::move(spot));
  }

  // A file of the release folder itself.
  Spot AtTop(const std::string& name) {
    Spot spot;
    spot.place.folder = std::make_shared<const host::HeldFolder>(held_, ".");
    spot.place.name = name;
    if (!spot.place.Ready()) Fail(spot.place.folder->ErrorNumber());
    spot.named = out_ + "/" + name;
    return Fresh(std::move(spot));
  }

  // A release file that is a link gives way to the copy: the link itself is
  // removed, so the copy never lands where it points (nor is refused as the
  // source's own file, where it points back into the game).
  Spot Fresh(Spot spot) {
    spot.path = spot.place.Path();
    if (host::IsLink(spot.path) && !host::RemoveFile(spot.path)) Fail(errno);
    return spot;
  }

  void Begin(const std::string& source) {
    lastSource_ = host::Utf8ToSjis(source);
    if (!IsRegularFile(source)) Fail(ENOENT);
  }

  // A failed read names the source; a failed write names the release's
  // file, which is what stands in the way (a pipe or folder at its name).
  void Plain(const std::string& source, const Spot& target) {
    Begin(source);
    std::string error;
    bool atTarget = false;
    if (CopyFileReplace(source, target.path, &error, &atTarget)) return;
    if (!atTarget) throw SystemFailure(error);
    throw ReleaseFailure{host::Utf8ToSjis(error), Shown(out_, shown_, target.named)};
  }

  // A release form the library was asked for: made, and a new file of the
  // release (never the author's file under a second name), else the release
  // fails naming it.
  void Made(int32_t result, const std::string& source, const Spot& target) {
    const std::string& made = target.path;
    if (result == 1 && IsRegularFile(made) && !host::IsLink(made) && !host::SameFile(source, made)) return;
    throw ReleaseFailure{Sjis("公開用のファイルを作れませんでした。"), Shown(out_, shown_, target.named)};
  }

  // A picture in release form; a file that is no such picture (or one in
  // release form already) ships as it is.
  void Picture(bool png, const std::string& source, const Spot& target) {
    Begin(source);
    const int32_t made =
        png ? fileaccess::PNGCopy(source, target.path) : fileaccess::BMPCopy(source, target.path);
    if (made == 0 && !StartsWithSignature(source, png)) return Plain(source, target);
    Made(made, source, target);
  }

  void CopyRow(int32_t code, const std::string& value) {
    const std::string lower = LowerAscii(value);
    const std::string source = Source(value);
    const Spot target = Target(value);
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
        Made(fileaccess::TXTCopy(source, target.path), source, target);
      } else if (code == kCodeSound && lower.find(".wav") != std::string::npos) {
        Begin(source);
        Made(fileaccess::WAVCopy(source, target.path), source, target);
      } else {
        Plain(source, target);
      }
    } else {
      Plain(source, target);
      if (hasMask) Plain(maskSource, Target(value + "a.png"));
    }
  }

  std::string work_;
  const host::HeldFolder& held_;
  std::string out_, shown_;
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

enum class Act { kRelease, kDelete };

// Why Release or 削除 must not act on the folder chosen as `chosen`, now
// held as `held`: the work folder (also where the name now leads there
// through a link), a folder inside it reached through a link, the editor's
// own folder. Shift-JIS; empty when the folder may be used. Run when the
// command acts, on what the held folder really is then.
std::string FolderRefusal(const std::string& chosen, const host::HeldFolder& held, Act act) {
  const bool del = act == Act::kDelete;
  const std::string& work = State().gWorkFolder;
  const std::string real = held.RealPath();
  if (real.empty()) return Sjis("フォルダが見つかりません。");
  const std::string realWork = host::RealPath(work);
  if (SameFolder(chosen, work) || real == realWork)
    return Sjis(del ? "作業フォルダの中は削除しません。" : "作業フォルダには書き込みません。");
  if (!realWork.empty() && host::PathIsWithin(real, realWork)) {
    // A folder of the game is fine where the author made it (a release
    // folder created in the work folder), not where a link leads there: its
    // name, below the work folder's, must lead to the same place.
    const std::string absChosen = host::AbsolutePath(chosen), absWork = host::AbsolutePath(work);
    bool plain = false;
    if (host::PathIsWithin(absChosen, absWork)) {
      const std::string below = absWork == "/" ? absChosen : absChosen.substr(absWork.size());
      plain = real == (realWork == "/" ? "" : realWork) + below;
    }
    if (!plain)
      return Sjis(del ? "リンクされたフォルダの中は削除しません。" : "リンクされたフォルダには書き込みません。");
  }
  if (host::StoredPathExists(held.Path(), "VelkEditor"))
    return Sjis(del ? "エディタのフォルダの中は削除しません。" : "エディタのフォルダには書き込みません。");
  return std::string();
}

}  // namespace

bool IsUsableReleaseFolder(const std::string& outputFolder) {
  const host::HeldFolder held(TrimSlash(outputFolder));
  return held.Ready() && FolderRefusal(TrimSlash(outputFolder), held, Act::kRelease).empty();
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
  const auto failed = [](const std::string& reasonSjis, const std::string& pathSjis) {
    ShowMessage(Sjis("リリースに失敗しました。") + "\r" + reasonSjis + "\r" + pathSjis, host::MB_ICONERROR);
    return false;
  };
  // The release's scene file (and the release forms) are written by the
  // file library: without it, nothing is written at all.
  if (!fileaccess::Available()) {
    ShowMessage(Sjis("リリースに失敗しました。") + "\r" + host::Utf8ToSjis(fileaccess::LoadFailure()),
                host::MB_ICONERROR);
    return false;
  }
  // The folder as it is now, whatever it was when it was chosen; from here
  // on everything is written into the folder that was checked.
  const std::string shown = TrimSlash(outputFolder);
  const host::HeldFolder held(shown);
  if (!held.Ready()) return failed(host::Utf8ToSjis(host::ErrorText(held.ErrorNumber())), host::Utf8ToSjis(shown));
  if (const std::string refusal = FolderRefusal(shown, held, Act::kRelease); !refusal.empty())
    return failed(refusal, host::Utf8ToSjis(shown));
  Releaser r(held, shown, transform);
  try {
    r.Run();
    // The release's scene file carries the released-game row; the rows in
    // memory go back to the work folder's.
    AddSceneEntry(0, kCodeReleased, "1");
    std::string error;
    const bool saved = SaveSceneDefinition(held.Path() + "/scene.scn", &error);
    LoadSceneDefinition(host::ResolvePath(s.gWorkFolder, "scene.scn"));
    if (!saved) throw ReleaseFailure{host::Utf8ToSjis(error), host::Utf8ToSjis(shown + "/scene.scn")};
  } catch (const ReleaseFailure& f) {
    return failed(f.reason, f.path.value_or(r.LastSource()));
  }
  ShowMessage(Sjis("リリースに成功しました。"), host::MB_ICONINFORMATION);
  return true;
}

bool DeleteRelease(const std::string& outputFolder) {
  const std::string shown = TrimSlash(outputFolder);
  const auto refused = [](const std::string& reasonSjis, const std::string& pathSjis) {
    ShowMessage(Sjis("フォルダの内容を削除できませんでした。") + "\r" + reasonSjis + "\r" + pathSjis,
                host::MB_ICONERROR);
    return false;
  };
  // The files a release holds are known from the scene's rows, which the
  // file library reads: without it 削除 would take only the scene file and
  // the runtime and leave the rest, so nothing is removed at all.
  if (!fileaccess::Available()) {
    ShowMessage(Sjis("フォルダの内容を削除できませんでした。") + "\r" + host::Utf8ToSjis(fileaccess::LoadFailure()),
                host::MB_ICONERROR);
    return false;
  }
  // Every delete happens in the folder held here, checked as it is now.
  const host::HeldFolder held(shown);
  if (!held.Ready()) return refused(host::Utf8ToSjis(host::ErrorText(held.ErrorNumber())), host::Utf8ToSjis(shown));
  const std::string out = held.Path();
  // What 削除 would remove: the rows' files and their masks (stored paths),
  // then the release folder's own files by their exact names. One behind a
  // linked folder that leads out of the release folder could be the
  // author's own (the game's pictures) or lie outside the game, so the
  // command is refused, naming the link, before anything is removed.
  std::vector<Removal> removals;
  for (const SceneRow& row : State().gSceneRows) {
    const std::string value = CutAtNul(row.value);
    if (!IsReleasablePath(value)) continue;
    removals.push_back({value, false});
    if (LowerAscii(value).find(".png") != std::string::npos) removals.push_back({value + "a.png", false});
  }
  removals.push_back({"scene.scn", true});
  removals.push_back({kReleaseRuntime, true});
  const auto check = [&] {
    if (const std::string refusal = FolderRefusal(shown, held, Act::kDelete); !refusal.empty())
      return refused(refusal, host::Utf8ToSjis(shown));
    for (Removal& d : removals) {
      host::HeldPlace place;
      std::string at;
      const int err = Reach(held, d, &place, &at);
      if (err == EXDEV) return refused(Sjis(kLinkedDelete), Shown(out, shown, out + "/" + at));
      if (err) continue;
      if (IntoTheWorkFolder(held, place)) {
        const std::string path = host::ResolvePath(out, d.stored);
        return refused(Sjis(ThroughALink(held, d.stored) ? kLinkedDelete : kWorkFolderDelete),
                       Shown(out, shown, path.substr(0, path.rfind('/'))));
      }
      if (Stands(place.Path())) d.seen = true;
    }
    return true;
  };
  if (!check()) return false;
  if (ShowMessage(Sjis("フォルダの内容を削除します。よろしいですか？"),
                  host::MB_YESNO | host::MB_ICONQUESTION) != host::IDYES)
    return false;
  // The answer may come long after the question: checked again right before.
  if (!check()) return false;
  // Each file goes from its folder reached beneath the release folder and
  // held, so a folder swapped for a link after the check cannot carry the
  // delete elsewhere. A file that is a link is removed itself (RemoveFile
  // never follows it); a folder or pipe at a file's name is left alone.
  // What was seen at a check and not removed (its folder renamed away or
  // swapped for a link meanwhile), or stands at its name afterwards, is
  // left, and the author is told which files those are.
  std::vector<std::string> left;  // Shift-JIS lines of the box
  std::vector<bool> listed(removals.size(), false);
  const auto leave = [&](size_t k, const char* reasonUtf8) {
    listed[k] = true;
    std::string reason = reasonUtf8;
    if (reason.ends_with("。")) reason.resize(reason.size() - std::strlen("。"));
    // Two rows may name one file.
    const std::string line = Shown(out, shown, host::ResolvePath(out, removals[k].stored)) + Sjis("（") +
                             host::Utf8ToSjis(reason) + Sjis("）");
    if (std::find(left.begin(), left.end(), line) == left.end()) left.push_back(line);
  };
  for (size_t k = 0; k < removals.size(); ++k) {
    host::HeldPlace place;
    const int err = Reach(held, removals[k], &place);
    const bool intoWork = err == 0 && IntoTheWorkFolder(held, place);
    if (err || intoWork) {
      if (!removals[k].seen) continue;
      if (intoWork) leave(k, kWorkFolderDelete);
      else if (err == EXDEV) leave(k, kLinkedDelete);
      else if (err == ENOENT || err == ENOTDIR) leave(k, kDeleteFolderChanged);
      else leave(k, host::PlaceErrorText(err).c_str());
      continue;
    }
    const std::string path = place.Path();
    if (!Stands(path)) continue;
    if (!host::IsLink(path) && !IsRegularFile(path)) leave(k, host::kReasonNotRegularFile);
    else if (!host::RemoveFile(path)) leave(k, host::ErrorText(errno).c_str());
  }
  for (size_t k = 0; k < removals.size(); ++k) {
    host::HeldPlace place;
    if (listed[k] || Reach(held, removals[k], &place) != 0 || IntoTheWorkFolder(held, place)) continue;
    if (Stands(place.Path())) leave(k, kDeleteFolderChanged);
  }
  if (left.empty()) return true;
  // The box stays on the screen: the first names, then how many more.
  constexpr size_t kNamesShown = 10;
  std::string text = Sjis("一部のファイルを削除できませんでした。");
  for (size_t k = 0; k < left.size() && k < kNamesShown; ++k) text += "\r" + left[k];
  if (left.size() > kNamesShown)
    text += "\r" + Sjis("ほか ") + std::to_string(left.size() - kNamesShown) + Sjis(" 個のファイル");
  ShowMessage(text, host::MB_ICONERROR);
  return false;
}

}  // namespace editor
