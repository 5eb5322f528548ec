// The help panel's text for each character draw method.
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/drawevents/character_logic.h"
#include "editor/shell/editor_ui.h"

namespace editor::drawevents {
namespace {

// These shared sentences are narrow literals in the source encoding, and DrawMethodHelp converts
// them when it joins a row. Rewording one changes every row that uses it: S alone appears in rows
// 2, 3, 17, 18, 19 and 23.
constexpr const char* S = "拡大縮小値は、変数dSXsizとdSYsizに設定します。";
constexpr const char* G = "文字間の隙間の調整は、変数dGapSzに設定します。";
constexpr const char* H = "Direct3D非対応のため3Dのみを指定しても従来の方法で描画されるため重いです。";
constexpr const char* T = "ビットマップにテクスチャー(3DT)を指定するとDirect3D機能を使用して描画します。";
// Wherever a row uses D, N follows it directly and the pair closes the text.
constexpr const char* D = "Direct3D機能を使用しますので、ビットマップにテクスチャー(3DT)を指定してください。";
constexpr const char* N = "Direct3D機能が利用できない場合は描画されません。";
// BN and BA differ in one word, what a negative dBlend does: multiply here, subtract in BA. Rows
// 46 and 47 spell out their own sentence instead, because theirs leaves out dZoom and dAngle.
constexpr const char* BN = "混合値は、変数dBlendに0～100%(※乗算～-100%)の値で設定し、拡大縮小値は変数dZoom(%)に、回転角度は変数dAngleに設定します。";
constexpr const char* BA = "混合値は、変数dBlendに0～100%(※減算～-100%)の値で設定し、拡大縮小値は変数dZoom(%)に、回転角度は変数dAngleに設定します。";

using Lines = std::vector<const char*>;

// A row's position is the draw method number, counted from 0 to 48, and nothing else ties the two
// together. Inserting or removing a row in the middle would shift the help of all later methods,
// so rows 16 and 39 stay in place even though their text says they can't be selected.
const std::vector<Lines>& Table() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. The rows hold only pointers to string literals, which need no freeing.
  static const std::vector<Lines> t = {
      {"黒を透過して描画します。", "通常の描画方法です。"},
      {"透過処理をしない描画方法です。", "Layerより高速です。"},
      {"拡大縮小付きの描画方法です。", S},
      {"透過処理をしない拡大縮小付きの描画方法です。", S},
      {"背景と通常(※乗算 3Dのみ)混合した描画方法です。", "混合値は、変数dBlendに0～100%(※乗算～-100%)の値で設定します。"},
      {"背景と50%で通常混合した描画方法です。"},
      {"回転させて描画する方法です。", "回転角度は、変数dAngleに設定します。"},
      {"縮小付きで回転させて描画する方法です。", "縮小値は、変数dZoom(%)に設定して、回転角度は、変数dAngleに設定します。"},
      {"揺らして描画する方法です。", "揺れの設定には変数dWaveWt、dWaveSz、dWaveSp、dWaveMdを使用します。"},
      {"画面いっぱいに繰り返して描画する方法です。描画したタイルは移動します。", "タイルの移動速度は変数dTilXSp、dTilYSpに設定します。"},
      {"モザイクをかけて描画する方法です。", "モザイクのサイズは、変数dDwSizeに設定します。"},
      {"ラインで描画する方法です。", "ラインの間隔のサイズは、変数dLineIvに設定します。"},
      {"１ライン毎にランダム描画する方法です。", "ランダムの範囲は、変数dGapSzに設定します。"},
      {"筒状にスクロールさせて描画する方法です。", "スクロール方向は変数dDwTypeに、スクロールスピードは変数dFallSpに設定します。"},
      {"2フレームに1回描画する方法です。擬似透過処理に向いています。"},
      {"2フレームに1回描画する方法です。擬似透過処理に向いています。", "→Half-Aとの違いは、2フレームのうち前半に描画するか後半に描画するかの違いです。"},
      {"※Stretch描画でクリッピングされるように変更しました。現在は選択できません。"},
      {"背景と50%で通常混合して拡大縮小する描画方法です。", S},
      {"拡大縮小付きの描画方法です。2フレームに1回描画します。", S},
      {"拡大縮小付きの描画方法です。2フレームに1回描画します。", S},
      {"背景と加算(※減算 3Dのみ)混合して描画する方法です。", "加算値は、dBlendに0～100%(※減算～-100%)の間で設定します。"},
      {"背景と加算混合して描画する方法です。"},
      {"変数l0の値を描画します。", G, "ビットマップの左端から「0123456789- 」というような数字用の絵を用意して、「0」だけ表示されるように指定してください。※9の右隣は、「－」(ハイフン)です。負の値も扱う場合には、必要になります。 "},
      {"背景と加算混合して拡大縮小する描画方法です。", S},
      {"さまざまなワイプ描画を行う描画方法です。※詳細はワイプ描画方法一覧を参照のこと。", "描画方法は、変数dDwType、dLineIv、dGapSzに設定します。また、ワイプの現在値としてdDwSizeを使用します。"},
      {"TileとWaveを組み合わせた描画方法です。", H},
      {"TileとRandomを組み合わせた描画方法です。", H},
      {"TileとSpBlendを組み合わせた描画方法です。", T},
      {"TileとSpAddBlendを組み合わせた描画方法です。", T},
      {"ZoomRotとSpBlendを組み合わせた描画方法です。"},
      {"ZoomRotとSpAddBlendを組み合わせた描画方法です。"},
      {"NumberとSpBlendを組み合わせた描画方法です。"},
      {"NumberとSpAddBlendを組み合わせた描画方法です。"},
      {"SpBlendとStretchを組み合わせた描画方法です。"},
      {"SpAddBlendとStretchを組み合わせた描画方法です。"},
      {"背景と通常(※乗算)混合して回転拡大縮小する描画方法です。", BN, D, N},
      {"背景と加算(※減算)混合して回転拡大縮小する描画方法です。", BA, "変数dBlendに負(-)の値を入れると減算描画されます。", D, N},
      {"ビットマップのかわりにイベントIDとビットマップサイズの枠線、衝突判定を示す線を描画します。", "デバッグモード実行時のみ描画されます。", "文字列を指定するとイベントIDの代わりにシステムフォントにて文字列が描画されます。"},
      {"指定した文字列を描画します。", "文字列中に%dとあった場合は、変数l0の値に置き換えて描画します。(printfフォーマット)", G, "ビットマップの左端から制御文字を含まずにASCII文字コード順にならんだ文字の絵（「　！＃…０１２…ＡＢＣ…ｘｙｚ」）を用意して、左上を指定し、ビットマップのサイズに文字1文字のサイズを指定してください。"},
      {"現在は選択できません。"},
      {"描画しません。"},
      {"背景と明度混合して回転拡大縮小する描画方法です。", "混合値は、変数dBlendに0～100(%)の値で設定し、拡大縮小値は変数dZoom(%)に、回転角度は変数dAngleに設定します。", D, N},
      {"Numberと3D)NormalBlend(通常)を組み合わせた描画方法です。", BN, G, D, N},
      {"Numberと3D)AddBlend(加算)を組み合わせた描画方法です。", BA, G, D, N},
      {"描画先の各頂点を直接指定し背景と通常(※乗算)混合して描画する描画方法です。", "混合値は、変数dBlendに0～100%(※乗算～-100%)の値で設定し、各頂点は変数f0～f7に左上X,Y,右上X,Y,左下X,Y,右下X,Yの順で指定します。", D, N},
      {"描画先の各頂点を直接指定し背景と加算(※減算)混合して描画する描画方法です。", "混合値は、変数dBlendに0～100%(※減算～-100%)の値で設定し、各頂点は変数f0～f7に左上X,Y,右上X,Y,左下X,Y,右下X,Yの順で指定します。", D, N},
      {"String+Numberと3D)NormalBlend(通常)を組み合わせた描画方法です。", "混合値は、変数dBlendに0～100%(※乗算～-100%)の値で設定します。", G, D, N},
      {"String+Numberと3D)AddBlend(加算)を組み合わせた描画方法です。", "混合値は、変数dBlendに0～100%(※減算～-100%)の値で設定します。", G, D, N},
      {"3D)NormalBlend(通常)とFlush(同じ絵を加算(※反転)混合)を組み合わせた描画方法です。", "混合値は、変数dBlendに0～100%(※反転～-100%)の値で設定し、拡大縮小値は変数dZoom(%)に、回転角度は変数dAngleに設定します。", "絵が黒っぽい場合は、効果がでない場合があります。", D, N},
  };
  return t;
}

}  // namespace

std::string DrawMethodHelp(int method) {
  const auto& t = Table();
  // With 49 rows, method 48 is the last one accepted; 49 or -1 gives an empty string instead of an
  // index outside the table.
  if (method < 0 || size_t(method) >= t.size()) return {};
  std::string out;
  for (const char* line : t[size_t(method)]) {
    if (!out.empty()) out += "\r\n";
    // The line break goes in before each line except the first, so the text has no trailing CR LF:
    // row 5 has no break, row 35 with four lines has three. The text is only appended, never used
    // as a format, so the %d in row 38 reaches the panel as written.
    out += Sjis(line);
  }
  return out;
}

}  // namespace editor::drawevents
