/*
 * Turns a message text file into a list of messages and back, and keeps the editing state of the
 * window that shows them. The list is gMessageTexts in the shared editor state; current indexes
 * it, and text is a copy of that entry, which SetText keeps in step with the list. Load comes
 * first, since it sets the file name that Save writes to. Navigation goes through Navigate, which
 * keeps an empty slot behind the last message in use until the ID limit. Characters that Shift-JIS
 * cannot hold are noted per message, so that the user can be asked before a save.
 */
#include "editor/script/message_text.h"

#include <algorithm>
#include <cmath>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_util.h"
#include "editor/shell/work_folder_writes.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor::script {
namespace {

constexpr char kPageChar[] = "\x87\x6E";  // ㌻
constexpr char kStopChar[] = "\x81\xAC";  // 〓

std::string CutAtNulText(std::string_view v) {
  const size_t nul = v.find('\0');
  return std::string(nul == std::string_view::npos ? v : v.substr(0, nul));
}

// A stored path that stays inside the work folder: relative, no "..".
bool StaysInWorkFolder(std::string_view stored) { return host::StoredPathStaysInside(stored); }

}  // namespace

// Walks the bytes by whole characters, so a trail byte is never taken for a code. The list holds
// one entry more than the separators seen: "Hi%%A%%" gives "Hi", "A" and an empty slot. When false
// is returned the list is only partly filled.
bool ParseMessageText(std::string_view bytes, std::vector<std::string>& messages) {
  messages.assign(1, std::string());
  std::string acc;
  int32_t k = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t n = SjisCharLen(bytes, i);
    if (n == 1 && bytes[i] == '%') {
      if (i + 1 >= bytes.size()) break;  // a last "%" is dropped
      const size_t m = SjisCharLen(bytes, i + 1);
      const std::string_view next = bytes.substr(i + 1, m);
      if (next == "%") {
        // Checked before storing, so exactly kMaxMessageSeparators separators still pass.
        if (k >= kMaxMessageSeparators) return false;
        messages[size_t(k)] = std::move(acc);
        // A moved-from string has no defined content, so it is cleared before the next message is
        // collected.
        acc.clear();
        ++k;
        messages.emplace_back();
      } else if (next == "p") {
        acc += kPageChar;
      } else if (next == "s") {
        acc += kStopChar;
      } else {
        // Other codes stay as written: "%b0" adds "%b" here, and "0" follows as plain text.
        acc += '%';
        acc += next;
      }
      // Skips the "%" and the whole character after it, which may be two bytes long.
      i += 1 + m;
      continue;
    }
    acc.append(bytes.substr(i, n));
    i += n;
  }
  // Text after the last separator is no message.
  if (k == 0) messages.assign(2, std::string());
  return true;
}

std::vector<int32_t> MessagesWithBadBytes(const std::vector<std::string>& messages) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // what no Shift-JIS text converts to
  std::vector<int32_t> ids;
  // The position in the list is the message ID.
  for (size_t k = 0; k < messages.size(); ++k)
    if (host::SjisToUtf8(messages[k]).find(kReplacement) != std::string::npos) ids.push_back(int32_t(k));
  return ids;
}

std::string CharactersWithoutSjis(std::string_view utf8) {
  // Each character without a form becomes exactly one "?": equal counts
  // mean nothing was lost.
  const auto questions = [](std::string_view t) { return std::count(t.begin(), t.end(), '?'); };
  if (questions(host::Utf8ToSjis(utf8)) == questions(utf8)) return {};
  std::string lost;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = uint8_t(utf8[i]);
    // The lead byte gives the length of a UTF-8 character; a stray continuation byte counts as
    // one, so the loop still moves on.
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view ch = utf8.substr(i, n);
    i += n;
    // A "?" that was really typed converts to itself and is not a loss.
    if (ch == "?" || host::Utf8ToSjis(ch) != "?") continue;
    if (lost.find(ch) == std::string::npos) lost += ch;
  }
  return lost;
}

// Empty messages at the end disappear, while those in between keep their place and so their IDs.
// "Hi", "A" and an empty slot join to "Hi%%A%%", are cut to "Hi%%A" and end as "Hi%%A%%"; a list
// of only empty messages gives "%%".
std::string BuildMessageText(const std::vector<std::string>& messages) {
  std::string joined;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) joined += "%%";
    joined += messages[i];
  }
  // A trail byte is never "%", so the last byte is a whole character.
  while (!joined.empty() && joined.back() == '%') joined.pop_back();
  joined += "%%";
  joined = SjisReplaceAll(joined, kPageChar, "%p");
  return SjisReplaceAll(joined, kStopChar, "%s");
}

// Built on the first call and then shared. The order matters, because selectedCode is an index
// into this list and into the combo box filled from it.
const std::vector<MessageCode>& MessageCodeList() {
  static const std::vector<MessageCode> list = [] {
    static const char* const kEntries[] = {
        "改ページ ㌻", "入力待ち停止 〓", "選択肢(0-9) %0", "選択肢ｼﾞｬﾝﾌﾟ(0-9) %0:0",
        "選択待ち停止 %?", "bn(0-63)ﾌﾗｸﾞ0<->1 %b0", "gn(0-99)変数0<->1 %g0", "nﾌﾚｰﾑ待つ %t0",
        "nﾌﾚｰﾑ待ち続ける %T0", "ﾃｷｽﾄnにｼﾞｬﾝﾌﾟする %j0", "IFbnﾌﾗｸﾞｼﾞｬﾝﾌﾟ %ib0:0:0",
        "IFgn変数ｼﾞｬﾝﾌﾟ %ig0:0:0", "bnﾌﾗｸﾞに値を代入 %b0=0", "gn変数に値を代入 %g0=0",
        "gn変数の値表示 %g0#####", "ｲﾍﾞﾝﾄIDnを描画 %e0", "ﾌｫﾝﾄｻｲｽﾞ変更(大) %fl",
        "ﾌｫﾝﾄｻｲｽﾞ変更(中) %fm", "ﾌｫﾝﾄｻｲｽﾞ変更(小) %fs", "ﾌｫﾝﾄ変更(Bold) %fB",
        "ﾌｫﾝﾄ変更(Italic) %fI", "ﾌｫﾝﾄ変更(Line) %fL", "ﾌｫﾝﾄ変更(Normal) %fN",
        "ﾌｫﾝﾄ変更(明朝) %fM", "ﾌｫﾝﾄ変更(ｺﾞｼｯｸ) %fG", "ﾌｫﾝﾄ色変更(黒) %ck", "ﾌｫﾝﾄ色変更(白) %cw",
        "ﾌｫﾝﾄ色変更(赤) %cr", "ﾌｫﾝﾄ色変更(緑) %cg", "ﾌｫﾝﾄ色変更(青) %cb", "ﾌｫﾝﾄ色変更(黄) %cy",
        "ﾌｫﾝﾄ色変更(水) %cs", "ﾌｫﾝﾄ色変更(紫) %cp", "ﾌｫﾝﾄ色変更(明るく) %cl",
        "ﾌｫﾝﾄ色変更(暗く) %cd"};
    std::vector<MessageCode> out;
    for (const char* e : kEntries) {
      const std::string sjis = Sjis(e);
      // The first blank divides caption from code, so a caption must not contain one: "選択肢(0-9)
      // %0" inserts "%0".
      const size_t blank = sjis.find(' ');  // a trail byte is never 0x20
      out.push_back({sjis, sjis.substr(blank + 1)});
    }
    return out;
  }();
  return list;
}

MessageTextEditor::MessageTextEditor(EditorState& state) : s_(state) {}

MessageTextEditor::LoadResult MessageTextEditor::Load() {
  const SceneRow* row = nullptr;
  // The first matching row wins; later rows with code 700 in the same scene are ignored.
  for (const auto& r : s_.gSceneRows)
    if (r.scene == s_.gNowScene && r.code == 700) {
      row = &r;
      break;
    }
  if (row == nullptr) return LoadResult::NoRow;
  storedName_ = TrimBlanks(CutAtNulText(row->value));
  caption = CutAtNulText(row->value) + " - TextViewer";
  strTextFileName = host::ResolvePath(s_.gWorkFolder, storedName_);
  selectedCode = 1;
  current = 0;
  text.clear();

  auto& texts = s_.gMessageTexts;
  std::vector<uint8_t> bytes;
  // A name that leads outside the work folder is handled like a file that cannot be read. Asking
  // for one byte over the limit lets the size test below tell a file of exactly the largest size
  // from a bigger one.
  if (!StaysInWorkFolder(storedName_) ||
      !ReadFileBytes(strTextFileName, bytes, kMaxMessageFileBytes + 1)) {
    texts.assign(2, std::string());
    maximum = 1;
    ShowMessage(Sjis("テキストファイルを新規に作成します。"), host::MB_OK | host::MB_ICONINFORMATION);
    return LoadResult::NewFile;
  }
  // Parsed into a local list, so a failure leaves gMessageTexts as it was.
  std::vector<std::string> parsed;
  if (bytes.size() > kMaxMessageFileBytes ||
      !ParseMessageText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        parsed)) {
    ShowMessage(Sjis("ファイルの読み込みに失敗しました。"), host::MB_OK | host::MB_ICONEXCLAMATION);
    return LoadResult::Failed;
  }
  texts = std::move(parsed);
  lost_.clear();
  // maximum is the last valid index, one less than the list's size; Navigate keeps it so when it
  // appends.
  maximum = int32_t(texts.size()) - 1;
  text = texts[0];
  if (const auto bad = MessagesWithBadBytes(texts); !bad.empty()) {
    // At most ten IDs are listed and the rest counted: 13 such messages show ten IDs and then
    // "ほか3件".
    constexpr size_t kNamed = 10;
    std::string list;
    for (size_t k = 0; k < bad.size() && k < kNamed; ++k) list += (k ? ", " : "") + std::to_string(bad[k]);
    if (bad.size() > kNamed) list += Sjis(" ほか") + std::to_string(bad.size() - kNamed) + Sjis("件");
    ShowMessage(Sjis("次のメッセージに Shift-JIS の文字として読めないバイトがあります: ") + list + "\r\n" +
                    Sjis("編集しないメッセージは、そのままのバイトで保存されます。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
  }
  return LoadResult::Loaded;
}

// The CR LF added here follows the last separator, so the parser drops it on the next Load. When
// saving fails, the noted characters are kept and the question comes up again on the next try.
bool MessageTextEditor::Save() {
  const std::string body = BuildMessageText(s_.gMessageTexts) + "\r\n";
  if (strTextFileName.empty()) {
    ShowMessage(Sjis("ファイルの保存に失敗しました。"), host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
  }
  // The scene names the file: it is written only inside the work folder,
  // into its folder reached beneath the work folder held open.
  std::string why, error;
  const host::HeldPlace place = WorkFolderPlace(s_.gWorkFolder, storedName_, strTextFileName, &why, &error);
  if (!why.empty()) {
    ShowMessage(WorkFolderRefusalText("ファイルの保存に失敗しました。", why, storedName_, strTextFileName),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
  }
  // place stays in scope until the write is done, because the path is reached beneath the folder
  // it holds open.
  if (!place.Ready() || !WriteFileAtomic(place.Path(), std::string_view(body), &error)) {
    ShowMessage(FileFailureText("ファイルの保存に失敗しました。", error, strTextFileName),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
  }
  lost_.clear();  // saved as "?", as the question said
  return true;
}

// Gets the whole text of the box each time, so deleting the last such character also removes the
// message's entry. It has to run while current is still the message that was typed in.
void MessageTextEditor::NoteTyped(std::string_view utf8) {
  std::string lost = CharactersWithoutSjis(utf8);
  if (lost.empty())
    lost_.erase(current);
  else
    lost_[current] = std::move(lost);
}

std::string MessageTextEditor::LostCharactersQuestion() const {
  if (lost_.empty()) return {};
  std::string named, ids;
  // The map is ordered, so IDs come out ascending, and a character found in several messages is
  // named once. Entries 2 with "x" and 5 with "xy" give "x y" and "2, 5".
  for (const auto& [id, chars] : lost_) {
    for (size_t i = 0; i < chars.size();) {
      const auto lead = uint8_t(chars[i]);
      const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      const std::string ch = chars.substr(i, n);
      i += n;
      if (named.find(ch) == std::string::npos) named += (named.empty() ? "" : " ") + ch;
    }
    ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  }
  return "Shift-JIS で保存できない文字があります: " + named + "（メッセージ " + ids +
         "）\r\nこれらの文字は「?」として保存されます。保存しますか？";
}

// With three slots and maximum 2, going to 2 appends a fourth slot and raises maximum to 3. The
// last slot is still empty when this happens, so setting it to "" loses nothing. From
// kMaxMessageId on no slot is added and the stored text is shown.
void MessageTextEditor::Navigate(int32_t v) {
  auto& texts = s_.gMessageTexts;
  v = std::clamp(v, 0, maximum);
  // Set before SetText, which writes to the slot current points at.
  current = v;
  if (size_t(v) + 1 == texts.size() && v < kMaxMessageId) {
    texts.emplace_back();
    ++maximum;
    SetText("");
  } else {
    SetText(size_t(v) < texts.size() ? texts[size_t(v)] : std::string());
  }
}

void MessageTextEditor::SetText(std::string_view t) {
  // Copied first, because t may be a view of the very slot that is assigned below.
  text = std::string(t);
  auto& texts = s_.gMessageTexts;
  if (current >= 0 && size_t(current) < texts.size()) texts[size_t(current)] = text;
}

// Offsets are bytes of the stored text and have to fall on character boundaries. With "abcd",
// start 1, length 2 and the code "%b0", the text becomes "a%b0d" and 4 is returned. Without a
// valid code nothing changes and selStart comes back unclamped.
size_t MessageTextEditor::InsertCode(size_t selStart, size_t selLength) {
  const auto& list = MessageCodeList();
  if (selectedCode < 0 || size_t(selectedCode) >= list.size()) return selStart;
  const std::string& ins = list[size_t(selectedCode)].insert;
  selStart = std::min(selStart, text.size());
  selLength = std::min(selLength, text.size() - selStart);
  std::string t = text;
  t.replace(selStart, selLength, ins);
  SetText(t);
  return selStart + ins.size();
}

void MessageTextEditor::IdBoxChanged(std::string_view t) {
  if (!IsNumericText(t)) return;
  const double v = Val(t);
  // The range is tested before rounding, so with maximum 3 an entry of 3.4 is refused, although it
  // is nearest to 3.
  if (v < 0 || v > maximum) return;
  const int32_t id = RoundHalfEven32(v);
  if (id != current) Navigate(id);
}

// A step past either end is ignored, not clamped. Stepping onto the last slot opens a further one
// through Navigate.
void MessageTextEditor::Step(int delta) {
  const int32_t v = current + delta;
  if (v < 0 || v > maximum || v == current) return;
  Navigate(v);
}

}  // namespace editor::script
