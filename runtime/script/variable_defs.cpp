// The variable catalogue: slot numbers, names, type letters and the descriptions the editor shows.
#include <array>

#include "runtime/script/variables.h"

using script::VariableDef;

namespace {

using Defs = std::array<VariableDef, script::kVariableCount>;

// Fills one catalogue entry and replaces whatever the slot held, so of two calls for one slot the
// later wins. It runs while kDefs is built at compile time, where a slot outside the array stops
// the compilation instead of writing past the end.
constexpr void Put(Defs& d, int slot, const char* name, char type, const char* desc) {
  VariableDef& v = d[slot];
  // Clears all eight bytes first, because Build has already put "---" there: writing "b1" over it
  // without this would leave "b1-".
  for (int i = 0; i < 8; ++i) v.name[i] = 0;
  // Copies at most 7 characters, so the last byte stays 0 and the name is always terminated.
  // "cRetVal" just fits; a longer name would be cut without a message.
  for (int i = 0; name[i] != 0 && i < 7; ++i) v.name[i] = name[i];
  v.type = type;
  v.description = desc;
}

// "b12" and the like.
constexpr void PutNumbered(Defs& d, int slot, const char* prefix, int n, char type, const char* desc) {
  // Zero-filled, so the name is terminated wherever the digits end. Prefix and digits together
  // must stay within 7 characters; the longest made here, such as "par_b0", have 6.
  char name[8] = {};
  int k = 0;
  for (; prefix[k] != 0; ++k) name[k] = prefix[k];
  // The tens digit is written only when there is one: 7 gives "b7", 12 gives "b12". n must stay in
  // 0..99, because 100 / 10 would give the character after '9' instead of two digits.
  if (n >= 10) name[k++] = static_cast<char>('0' + n / 10);
  name[k++] = static_cast<char>('0' + n % 10);
  Put(d, slot, name, type, desc);
}

// One hand-written entry, for a variable that belongs to no numbered run. The row carries its own
// slot, so its position in the table has no meaning.
struct Named {
  int slot;
  const char* name;
  char type;
  const char* desc;
};

// Gaps are allowed: slots that neither a row nor a numbered run fills, such as 0, 79 and 609, keep
// the name "---". The getter and setter tables are indexed by the same slot numbers, so changing a
// number here moves only the name, type and description, not what reading or writing the slot
// does.
constexpr Named kNamed[] = {
    {1, "cRetVal", 'i', "直前の判定・問い合わせの結果"},
    {2, "cAnmCnt", 'i', "アニメーション待ちカウンタ"},
    {3, "cAnimY", 'i', "絵の切り出し位置の上端（書くと表示範囲も動く）"},
    {4, "cNowFlg", 'i', "初回実行フラグ"},
    {5, "cHitEvt", 'i', "当たり判定で最後に当たったイベント"},
    {6, "cScrCnt", 'i', "スクリプト実行回数"},
    {7, "dHalfAB", 'i', "半フレーム切り替え（0/1）"},
    {8, "cNowSt", 'i', "実行中イベントの状態"},
    {9, "cEvtID", 'i', "実行中イベントのID（読み取り専用）"},
    {10, "cXpos", 'f', "基準位置X"},
    {11, "cYpos", 'f', "基準位置Y"},
    {12, "cZpos", 'f', "基準位置Z"},
    {13, "cXnpos", 'f', "現在位置X"},
    {14, "cYnpos", 'f', "現在位置Y"},
    {15, "cZnpos", 'f', "現在位置Z"},
    {16, "dSXsize", 'f', "表示幅"},
    {17, "dSYsize", 'f', "表示高さ"},
    {18, "cXadd", 'f', "X方向の速度"},
    {19, "cYadd", 'f', "Y方向の速度"},
    {20, "cZadd", 'f', "Z方向の速度"},
    {21, "cNowAnm", 'i', "現在のアニメーションパターン"},
    {22, "cNowFrm", 'i', "現在のアニメーションフレーム"},
    {23, "cAnimSp", 'i', "アニメーション速度（待ちフレーム数）"},
    {24, "dAngle", 'i', "描画角度"},
    {25, "dDwType", 'i', "描画の種類"},
    {26, "dFallSp", 'i', "描画パラメータ"},
    {27, "dWaveWt", 'i', "波描画の幅"},
    {28, "dWaveSz", 'i', "波描画の大きさ"},
    {29, "dWaveSp", 'i', "波描画の速さ"},
    {30, "dWaveMd", 'i', "波描画のモード"},
    {31, "dTilXSp", 'i', "タイルのX方向スクロール速度"},
    {32, "dTilYSp", 'i', "タイルのY方向スクロール速度"},
    {33, "dDwSize", 'i', "描画サイズ"},
    {34, "dLineIv", 'i', "ライン間隔"},
    {35, "dGapSz", 'i', "すき間の大きさ"},
    {36, "dBlend", 'i', "合成の度合い"},
    {37, "dZoom", 'i', "拡大率（％）"},
    {38, "cXlsadd", 'f', "持ち越し移動量X（読み取り専用）"},
    {39, "cYlsadd", 'f', "持ち越し移動量Y（読み取り専用）"},
    {40, "dXdwpos", 'f', "画面上の描画位置X"},
    {41, "dYdwpos", 'f', "画面上の描画位置Y"},
    {42, "dDrawFn", 'i', "描画方法"},
    {43, "cHitX1", 'i', "当たり矩形の左"},
    {44, "cHitY1", 'i', "当たり矩形の上"},
    {45, "cHitX2", 'i', "当たり矩形の右"},
    {46, "cHitY2", 'i', "当たり矩形の下"},
    {47, "cCentX", 'f', "基準位置から見た中心X（書くと中心オフセットを設定）"},
    {48, "cCentY", 'f', "基準位置から見た中心Y（書くと中心オフセットを設定）"},
    {49, "cCentnX", 'f', "現在の中心X（書くと位置を動かす）"},
    {50, "cCentnY", 'f', "現在の中心Y（書くと位置を動かす）"},
    {51, "dCentdX", 'f', "描画位置の中心X（読み取り専用）"},
    {52, "dCentdY", 'f', "描画位置の中心Y（読み取り専用）"},
    {53, "cMAngle", 'i', "移動角度"},
    {54, "cMSpeed", 'f', "移動速度"},
    {55, "cParID", 'i', "親イベントのID"},
    {56, "dLayer", 'i', "描画レイヤー"},
    {57, "dBMPID", 'i', "画像ID"},
    {58, "cHitDir", 'i', "当たった方向"},
    {59, "cParent", 'i', "親イベント（自分のIDからの相対）"},
    {60, "cHitRan", 'i', "当たり半径"},
    {61, "dDrawX1", 'i', "表示する絵の範囲の左"},
    {62, "dDrawY1", 'i', "表示する絵の範囲の上"},
    {63, "dDrawX2", 'i', "表示する絵の範囲の右"},
    {64, "dDrawY2", 'i', "表示する絵の範囲の下"},
    {65, "cDataCp", 'i', "次シーンへの引き継ぎ"},
    {66, "cInitX", 'i', "初期位置X"},
    {67, "cInitY", 'i', "初期位置Y"},
    {68, "cActEvt", 'i', "自分をアクティブにしたイベント"},
    {69, "cTexRev", 'i', "テクスチャの反転"},
    {70, "sMse_LC", 'i', "マウス左ボタンが押された"},
    {71, "sMse_RC", 'i', "マウス右ボタンが押された"},
    {72, "sMse_LP", 'i', "マウス左ボタンを押している"},
    {73, "sMse_RP", 'i', "マウス右ボタンを押している"},
    {74, "sMse_LD", 'i', "マウス左ボタンのダブルクリック"},
    {75, "sMse_RD", 'i', "マウス右ボタンのダブルクリック"},
    {76, "sMse_X", 'i', "マウス位置X（書くとカーソルを移動）"},
    {77, "sMse_Y", 'i', "マウス位置Y（書くとカーソルを移動）"},
    {78, "sMse_IS", 'i', "カーソルをウィンドウ内に閉じ込める"},
    {80, "sKArJ_U", 'i', "上入力（キー・ジョイスティック1・再生）"},
    {81, "sKArJ_R", 'i', "右入力（キー・ジョイスティック1・再生）"},
    {82, "sKArJ_D", 'i', "下入力（キー・ジョイスティック1・再生）"},
    {83, "sKArJ_L", 'i', "左入力（キー・ジョイスティック1・再生）"},
    {84, "sKeyJSp", 'i', "スペース入力（キー・ジョイスティック1）"},
    {85, "sKJB1Sh", 'i', "ボタン1入力（Shift・ジョイスティック1・再生）"},
    {86, "sKJB2_Z", 'i', "ボタン2入力（Z・ジョイスティック1・再生）"},
    {87, "sKJB3_X", 'i', "ボタン3入力（X・ジョイスティック1・再生）"},
    {88, "sKJB4_C", 'i', "ボタン4入力（C・ジョイスティック1・再生）"},
    {89, "sSleepW", 'i', "フレーム待ちの方法"},
    {90, "sFpsDat", 'i', "計測した毎秒フレーム数"},
    {91, "sRfMode", 'i', "画面更新モード"},
    {92, "sScrOut", 'i', "画面フェードの強さ（0でなし）"},
    {93, "sRefrsh", 'i', "画面を表示する（0で表示しない）"},
    {94, "sScene", 'i', "現在のシーン番号"},
    {95, "sFrmSkp", 'i', "フレームスキップ"},
    {96, "sLoadIf", 'i', "読み込み中の表示"},
    {97, "sHitCom", 'f', "当たり判定の補正係数"},
    {98, "sSleepT", 'i', "1フレームの時間（ミリ秒）"},
    {99, "s3DFlg", 'i', "3D描画中なら1"},
    {180, "cPthEvt", 'i', "パスデータイベント（書くとパスを最初から）"},
    {181, "cPtNPoi", 'i', "現在のパスポイント"},
    {182, "cPtNSpd", 'f', "現在のパス速度"},
    {183, "cPtWait", 'i', "パスの待ちカウンタ"},
    {184, "cZXnpos", 'f', "拡大を考えた現在位置X"},
    {185, "cZYnpos", 'f', "拡大を考えた現在位置Y"},
    {186, "dZXdpos", 'f', "拡大を考えた描画位置X"},
    {187, "dZYdpos", 'f', "拡大を考えた描画位置Y"},
    {188, "dMBdiv", 'i', "分割数"},
    {420, "cSC01", 'f', "スクリプト実行回数×0.1"},
    {421, "cSC001", 'f', "スクリプト実行回数×0.01"},
    {422, "cSC0001", 'f', "スクリプト実行回数×0.001"},
    {450, "mRand", 'f', "乱数（0以上1未満）"},
    {451, "mRandMP", 'f', "乱数（-1から1）"},
    {452, "mPI", 'f', "円周率π"},
    {453, "m2PI", 'f', "2π"},
    {454, "mPI/2", 'f', "π/2"},
    {455, "mPI/4", 'f', "π/4"},
    {456, "m1/PI", 'f', "1/π"},
    {457, "m2/PI", 'f', "2/π"},
    {458, "m2/SQPI", 'f', "2/√π"},
    {459, "mSQRT2", 'f', "√2"},
    {460, "m1/SQ2", 'f', "1/√2"},
    {461, "mE", 'f', "自然対数の底e"},
    {462, "mLOG2E", 'f', "log2(e)"},
    {463, "mLOG10E", 'f', "log10(e)"},
    {464, "mLN2", 'f', "ln(2)"},
    {465, "mLN10", 'f', "ln(10)"},
    {600, "sKArwU", 'i', "↑キー"},
    {601, "sKArwR", 'i', "→キー"},
    {602, "sKArwD", 'i', "↓キー"},
    {603, "sKArwL", 'i', "←キー"},
    {604, "sKeySp", 'i', "スペースキー"},
    {605, "sKeySh", 'i', "左Shiftキー"},
    {606, "sKey_Z", 'i', "Zキー"},
    {607, "sKey_X", 'i', "Xキー"},
    {608, "sKey_C", 'i', "Cキー"},
    {610, "sJ1_U", 'i', "ジョイスティック1の上"},
    {611, "sJ1_R", 'i', "ジョイスティック1の右"},
    {612, "sJ1_D", 'i', "ジョイスティック1の下"},
    {613, "sJ1_L", 'i', "ジョイスティック1の左"},
    {615, "sJ1_B1", 'i', "ジョイスティック1のボタン1"},
    {616, "sJ1_B2", 'i', "ジョイスティック1のボタン2"},
    {617, "sJ1_B3", 'i', "ジョイスティック1のボタン3"},
    {618, "sJ1_B4", 'i', "ジョイスティック1のボタン4"},
    {619, "sJ1_BNO", 'i', "ジョイスティック1で押されているボタン番号"},
    {620, "sJ2_U", 'i', "ジョイスティック2の上"},
    {621, "sJ2_R", 'i', "ジョイスティック2の右"},
    {622, "sJ2_D", 'i', "ジョイスティック2の下"},
    {623, "sJ2_L", 'i', "ジョイスティック2の左"},
    {625, "sJ2_B1", 'i', "ジョイスティック2のボタン1"},
    {626, "sJ2_B2", 'i', "ジョイスティック2のボタン2"},
    {627, "sJ2_B3", 'i', "ジョイスティック2のボタン3"},
    {628, "sJ2_B4", 'i', "ジョイスティック2のボタン4"},
    {629, "sJ2_BNO", 'i', "ジョイスティック2で押されているボタン番号"},
    {630, "sScreen", 'i', "画面モード（書くと切り替えて再起動）"},
    {631, "sReload", 'i', "再起動で始まったなら1"},
    {632, "sColor", 'i', "32ビットカラーなら1（書くと切り替えて再起動）"},
    {633, "sSndVol", 'f', "効果音の音量（％）"},
    {634, "sAudVol", 'f', "音楽の音量（％）"},
    {635, "sOffs_X", 'i', "ゲーム画面の表示位置X"},
    {636, "sOffs_Y", 'i', "ゲーム画面の表示位置Y"},
    {637, "sDebug", 'i', "デバッグ版なら1"},
    {638, "sDPrev", 'i', "開始シーンを指定して起動したなら1"},
    {640, "sJ1P_X", 'i', "ジョイスティック1のX軸"},
    {641, "sJ1P_Y", 'i', "ジョイスティック1のY軸"},
    {642, "sJ1P_Z", 'i', "ジョイスティック1のZ軸"},
    {643, "sJ1R_X", 'i', "ジョイスティック1のX回転"},
    {644, "sJ1R_Y", 'i', "ジョイスティック1のY回転"},
    {645, "sJ1R_Z", 'i', "ジョイスティック1のZ回転"},
    {646, "sJ1SL1", 'i', "ジョイスティック1のスライダー1"},
    {647, "sJ1SL2", 'i', "ジョイスティック1のスライダー2"},
    {648, "sJ1PV1", 'i', "ジョイスティック1のハット1"},
    {649, "sJ1PV2", 'i', "ジョイスティック1のハット2"},
    {650, "sJ2P_X", 'i', "ジョイスティック2のX軸"},
    {651, "sJ2P_Y", 'i', "ジョイスティック2のY軸"},
    {652, "sJ2P_Z", 'i', "ジョイスティック2のZ軸"},
    {653, "sJ2R_X", 'i', "ジョイスティック2のX回転"},
    {654, "sJ2R_Y", 'i', "ジョイスティック2のY回転"},
    {655, "sJ2R_Z", 'i', "ジョイスティック2のZ回転"},
    {656, "sJ2SL1", 'i', "ジョイスティック2のスライダー1"},
    {657, "sJ2SL2", 'i', "ジョイスティック2のスライダー2"},
    {658, "sJ2PV1", 'i', "ジョイスティック2のハット1"},
    {659, "sJ2PV2", 'i', "ジョイスティック2のハット2"},
    {660, "sTr_U", 'i', "上を押した瞬間"},
    {661, "sTr_R", 'i', "右を押した瞬間"},
    {662, "sTr_D", 'i', "下を押した瞬間"},
    {663, "sTr_L", 'i', "左を押した瞬間"},
    {664, "sTrSp", 'i', "スペースを押した瞬間"},
    {665, "sTrB1Sh", 'i', "ボタン1を押した瞬間"},
    {666, "sTrB2_Z", 'i', "ボタン2を押した瞬間"},
    {667, "sTrB3_X", 'i', "ボタン3を押した瞬間"},
    {668, "sTrB4_C", 'i', "ボタン4を押した瞬間"},
    {670, "sCt_U", 'i', "上を押し続けたフレーム数"},
    {671, "sCt_R", 'i', "右を押し続けたフレーム数"},
    {672, "sCt_D", 'i', "下を押し続けたフレーム数"},
    {673, "sCt_L", 'i', "左を押し続けたフレーム数"},
    {674, "sCtSp", 'i', "スペースを押し続けたフレーム数"},
    {675, "sCtB1Sh", 'i', "ボタン1を押し続けたフレーム数"},
    {676, "sCtB2_Z", 'i', "ボタン2を押し続けたフレーム数"},
    {677, "sCtB3_X", 'i', "ボタン3を押し続けたフレーム数"},
    {678, "sCtB4_C", 'i', "ボタン4を押し続けたフレーム数"},
};

// Assembles the catalogue in layers: placeholders, then the single rows, then the numbered runs
// and the parent and activator groups. The slot ranges of the last three do not overlap, so only
// the placeholders have to come before the rest.
constexpr Defs Build() {
  Defs d{};
  // Has to run first, since it overwrites every slot. The blank type, not the dashes, is what
  // marks a slot as unnamed for CountNamed and for the CSV.
  for (int s = 0; s < script::kVariableCount; ++s) Put(d, s, "---", ' ', "");
  for (const Named& n : kNamed) Put(d, n.slot, n.name, n.type, n.desc);
  // The slot is the run's base plus the number, so b0 is 100 and b63 is 163. A run may not grow
  // into the next occupied slot: with more than 80 entries this one would overwrite cPthEvt at
  // 180.
  for (int n = 0; n < 64; ++n) PutNumbered(d, 100 + n, "b", n, 'i', "イベント変数b");
  for (int n = 0; n < 64; ++n) PutNumbered(d, 200 + n, "i", n, 'i', "イベント変数i（初期値つき）");
  for (int n = 0; n < 32; ++n) PutNumbered(d, 300 + n, "l", n, 'i', "イベント変数l");
  for (int n = 0; n < 12; ++n) PutNumbered(d, 400 + n, "f", n, 'f', "イベント実数変数f");
  // Fills 500..599 completely, right up to sKArwU at 600, and also uses up the two digits
  // PutNumbered can write.
  for (int n = 0; n < 100; ++n) PutNumbered(d, 500 + n, "g", n, 'i', "グローバル変数（セーブされる）");
  // The order of the letters fixes slot numbers: each letter's position g selects its block of
  // eight slots in both groups below.
  const char* groups = "bilf";
  for (int g = 0; g < 4; ++g) {
    char type = groups[g] == 'f' ? 'f' : 'i';
    // The closing 0 is needed because PutNumbered copies the prefix up to the first zero.
    char par[6] = {'p', 'a', 'r', '_', groups[g], 0};
    char act[6] = {'a', 'c', 't', '_', groups[g], 0};
    for (int n = 0; n < 8; ++n) {
      // Only numbers 0 to 7 of each run are reachable this way. For l5, g is 2 and n is 5, so
      // "par_l5" gets 334 + 16 + 5 = 355 and "act_l5" gets 366 + 16 + 5 = 387. The parent group
      // ends at 365, directly before the activator group, which ends at 397.
      PutNumbered(d, 334 + g * 8 + n, par, n, type, "親イベントの変数");
      PutNumbered(d, 366 + g * 8 + n, act, n, type, "自分をアクティブにしたイベントの変数");
    }
  }
  return d;
}

// Evaluated by the compiler, so nothing is built at startup. The name table, the count and
// VariableDefinition all read this one array and therefore agree with each other.
constexpr Defs kDefs = Build();

// Counts by type letter, so an entry given a blank type would count as unnamed even if it had a
// name.
constexpr int CountNamed() {
  int n = 0;
  for (const VariableDef& v : kDefs) n += v.type != ' ';
  return n;
}
// The sum is 200 single rows, 272 entries in the five numbered runs and 64 in the parent and
// activator groups. Two entries put on the same slot lower the count and stop the build here; a
// name put on a wrong but free slot goes unnoticed. Adding a variable means raising this number.
static_assert(CountNamed() == 536, "the catalogue names 536 slots");

// Derives the shorter table of names and types, without descriptions, from kDefs.
constexpr std::array<VariableNameEntry, script::kVariableCount> BuildNames() {
  std::array<VariableNameEntry, script::kVariableCount> t{};
  for (int s = 0; s < script::kVariableCount; ++s) {
    // All eight bytes are copied, not just the text, so the zero padding written by Put comes
    // along.
    for (int i = 0; i < 8; ++i) t[s].name[i] = kDefs[s].name[i];
    t[s].type = kDefs[s].type;
  }
  return t;
}
}  // namespace

// With constinit the build fails if the table cannot be filled at compile time, so initialisers in
// other source files can read it whatever order they run in.
constinit const std::array<VariableNameEntry, script::kVariableCount> VariableNameTable = BuildNames();

// Returns a reference that stays valid for the whole run. A slot outside 0..679 gives the same
// content as an unnamed slot, so callers need no range check but cannot tell the two cases apart.
const VariableDef& script::VariableDefinition(int32_t slot) {
  // Static, because a reference to an ordinary local would dangle after the return. The bytes
  // after the three dashes are zero, which terminates the name.
  static const VariableDef empty{{'-', '-', '-'}, ' ', ""};
  if (slot < 0 || slot >= kVariableCount) return empty;
  return kDefs[slot];
}

// Gives the 536 checked above, not the 680 slots of the table, so it is no upper bound for a loop
// over slots.
int32_t script::NamedVariableCount() { return CountNamed(); }
