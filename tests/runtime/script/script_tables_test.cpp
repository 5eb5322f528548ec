/*
 * Checks the script command and variable tables against lists written out by hand, so that a
 * renumbered, renamed or retyped entry fails a test. The generated CSV text is converted from
 * Shift-JIS, cut into rows and fields by the small parser here, and compared with the lists and
 * with the tables in memory. Commands and slots count from 1 while rows count from 0, so number n
 * is always found in row n - 1. A last test compares the same CSV text with the files kept in the
 * data directory.
 */
#include <fstream>
#include <sstream>

#include "runtime/script/command_defs.h"
#include "runtime/script/script_tables_csv.h"
#include "script_fixture.h"

namespace script_test {
namespace {

// The command index, numbers 1 to 300, as the command table must number them.
const char* const kCommandIndex[300] = {
"init_jump", "play_audio", "stop_audio", "if_var", "jump", "let", "let_from", "end",
"kill_evt", "sleep_evt", "active_evt", "cls", "play_sound", "add", "mul", "loop",
"init_motion", "rand", "hit_chk_rect", "call_script", "key_move4", "and", "xor", "find_dead",
"find_sleep", "add_lim", "print_var", "move_add", "move_add_par", "active_map", "sleep_map", "sub",
"sub_lim", "put_active", "area_keep", "chg_scene", "quit", "kill_map", "if_ne", "if_eq",
"if_gt", "if_lt", "if_ge", "if_le", "decay", "speed_to_event", "add_rand", "speed_angle",
"accel_angle", "near_event", "key_move8", "map_change", "hit_chk_cir", "anim_set", "angle_to_event", "speed_dir128",
"accel_dir128", "dir128_to_event", "speed_dir64", "accel_dir64", "dir64_to_event", "speed_dir32", "accel_dir32", "dir32_to_event",
"speed_dir16", "accel_dir16", "dir16_to_event", "get_digit", "shr", "shl", "get_dist", "if_active",
"or", "let_to", "hit_reflect_cir", "map_hit_act", "put_active_ofs", "pause_evt", "resume_evt", "anim_loop",
"anim_once", "sleep_count", "key_accel_x", "move_to_mouse", "move_by_motion", "key_move8_dir", "put_active_rev", "put_active_ofs_rev",
"count_active", "move_polar", "hit_block_rect", "map_hit_slp", "hit_push_rect", "stop_sound", "stop_midi", "play_cd",
"stop_cd", "div", "rec_input", "play_input", "rec_save", "rec_load", "rec_reset", "rand_seed",
"hit_chk_rect_z", "put_next_angle", "input_chg_chk", "input_any_chk", "clamp", "speed_dir16_get", "add_motion_vec", "set_zoom_size",
"accel_angle_damp", "mul_add", "speed_dir32_get", "near_event_layer", "hit_reflect_in_cir", "particle", "particlev", "follow_par",
"get_par_speed", "get_par_speed_sum", "put_active_fan", "play_midi", "turn_accel", "if_range", "scope_callsc", "get_mapcid",
"let_mapcid", "msg_text", "msg_font", "msg_color", "msg_style", "set_pos", "set_speed", "set_hitrect",
"save", "load", "get_saveinfo", "msg_text_sd", "abs", "screen_flip", "speed_dir8_get", "put_active_2d",
"fill_screen", "kb_move4", "joy1_move4", "joy2_move4", "kb_move8", "joy1_move8", "joy2_move8", "kb_accel_x",
"joy1_accel_x", "joy2_accel_x", "set_aud_vol", "set_aud_pan", "pause_audio", "joy_move4", "joy_move8", "joy_accel_x",
"get_joy_dir", "joy_dir_chk", "joy_btn_chk", "get_key", "key_chk", "joy_btn_set", "msg_choice", "sel_set1",
"sel_set2", "sel_set3", "sel_set4", "sel_get1", "sel_get2", "sel_get3", "hit_chk_area", "save_global",
"area_active", "area_sleep", "anim_apply", "put_child", "put_child_rev", "load_evt", "save_evt", "let_array",
"let_array2", "get_array", "get_date", "hit_particle_ref", "part_gather", "particlev2", "hit_part_cir_ref", "play_sound_vpp",
"mod", "sin256", "cos256", "chg_mapcid", "set_draw_rect", "print_var_id", "set_aud_pos", "set_aud_rate",
"set_zoom_depth", "follow_par_rot", "hit_particle_h", "sin4096", "cos4096", "then_callsc", "speed_angle4k", "accel_angle4k",
"angle_to_event4k", "hit_chk_zoom", "hit_chk_zoom_cir", "hit_chk_zoom_z", "rand_var", "color_key", "map_hit_slp_upd", "get_mapinfo",
"count_cycle", "set_color", "draw_line", "draw_rect", "fill_rect", "draw_ellipse", "line_dist", "move_angle",
"anim_back_loop", "anim_back_once", "maphit_act2", "maphit_act2_slp", "maphit_act2_clg", "print_var_evt", "follow_par_cent", "copy_par_state",
"if_sleep", "if_dead", "print_bits", "show_par_frame", "set_textch", "anim_change", "joy_btn_learn", "part_target",
"draw_line_add", "joy_btn_map", "hit_particle_rng", "hit_part_cir_rng", "flat_color", "flat_color_v", "vtx_color1", "vtx_color3",
"vtx_color0", "vtx_color2", "hit_group_rect", "hit_group_cir", "hit_particle_grp", "hit_part_cir_grp", "hit_particle_zm", "hit_part_cir_zm",
"path_step", "move_carried", "hit_bounce", "maphit_act3", "loop_var", "if_range_var", "get_particleinfo", "pause_range",
"resume_range", "input_clear", "area_kill", "get_aud_pos", "sin", "cos", "tan", "asin",
"acos", "atan", "atan2", "deg2rad", "rad2deg", "hypot", "sqrt", "pow",
"exp", "log", "log10", "ceil", "floor", "max", "min", "sign",
"map_hit_chk", "if_bit", "if_nbit", "ceil_step", "floor_step", "let_int", "set_snd_pos", "get_snd_pos",
"sound_loop", "path_step_var", "map_xychange", "maphit_act4"
};

// The slot names outside the uniform families, as the variable table must name them.
const std::pair<int, const char*> kSlotNames[] = {
    {1, "cRetVal"}, {2, "cAnmCnt"}, {3, "cAnimY"}, {4, "cNowFlg"}, {5, "cHitEvt"}, {6, "cScrCnt"},
    {7, "dHalfAB"}, {8, "cNowSt"}, {9, "cEvtID"}, {10, "cXpos"}, {11, "cYpos"}, {12, "cZpos"},
    {13, "cXnpos"}, {14, "cYnpos"}, {15, "cZnpos"}, {16, "dSXsize"}, {17, "dSYsize"}, {18, "cXadd"},
    {19, "cYadd"}, {20, "cZadd"}, {21, "cNowAnm"}, {22, "cNowFrm"}, {23, "cAnimSp"}, {24, "dAngle"},
    {25, "dDwType"}, {26, "dFallSp"}, {27, "dWaveWt"}, {28, "dWaveSz"}, {29, "dWaveSp"}, {30, "dWaveMd"},
    {31, "dTilXSp"}, {32, "dTilYSp"}, {33, "dDwSize"}, {34, "dLineIv"}, {35, "dGapSz"}, {36, "dBlend"},
    {37, "dZoom"}, {38, "cXlsadd"}, {39, "cYlsadd"}, {40, "dXdwpos"}, {41, "dYdwpos"}, {42, "dDrawFn"},
    {43, "cHitX1"}, {44, "cHitY1"}, {45, "cHitX2"}, {46, "cHitY2"}, {47, "cCentX"}, {48, "cCentY"},
    {49, "cCentnX"}, {50, "cCentnY"}, {51, "dCentdX"}, {52, "dCentdY"}, {53, "cMAngle"}, {54, "cMSpeed"},
    {55, "cParID"}, {56, "dLayer"}, {57, "dBMPID"}, {58, "cHitDir"}, {59, "cParent"}, {60, "cHitRan"},
    {61, "dDrawX1"}, {62, "dDrawY1"}, {63, "dDrawX2"}, {64, "dDrawY2"}, {65, "cDataCp"}, {66, "cInitX"},
    {67, "cInitY"}, {68, "cActEvt"}, {69, "cTexRev"}, {70, "sMse_LC"}, {71, "sMse_RC"}, {72, "sMse_LP"},
    {73, "sMse_RP"}, {74, "sMse_LD"}, {75, "sMse_RD"}, {76, "sMse_X"}, {77, "sMse_Y"}, {78, "sMse_IS"},
    {80, "sKArJ_U"}, {81, "sKArJ_R"}, {82, "sKArJ_D"}, {83, "sKArJ_L"}, {84, "sKeyJSp"}, {85, "sKJB1Sh"},
    {86, "sKJB2_Z"}, {87, "sKJB3_X"}, {88, "sKJB4_C"}, {89, "sSleepW"}, {90, "sFpsDat"}, {91, "sRfMode"},
    {92, "sScrOut"}, {93, "sRefrsh"}, {94, "sScene"}, {95, "sFrmSkp"}, {96, "sLoadIf"}, {97, "sHitCom"},
    {98, "sSleepT"}, {99, "s3DFlg"}, {180, "cPthEvt"}, {181, "cPtNPoi"}, {182, "cPtNSpd"}, {183, "cPtWait"},
    {184, "cZXnpos"}, {185, "cZYnpos"}, {186, "dZXdpos"}, {187, "dZYdpos"}, {188, "dMBdiv"}, {420, "cSC01"},
    {421, "cSC001"}, {422, "cSC0001"}, {450, "mRand"}, {451, "mRandMP"}, {452, "mPI"}, {453, "m2PI"},
    {454, "mPI/2"}, {455, "mPI/4"}, {456, "m1/PI"}, {457, "m2/PI"}, {458, "m2/SQPI"}, {459, "mSQRT2"},
    {460, "m1/SQ2"}, {461, "mE"}, {462, "mLOG2E"}, {463, "mLOG10E"}, {464, "mLN2"}, {465, "mLN10"},
    {600, "sKArwU"}, {601, "sKArwR"}, {602, "sKArwD"}, {603, "sKArwL"}, {604, "sKeySp"}, {605, "sKeySh"},
    {606, "sKey_Z"}, {607, "sKey_X"}, {608, "sKey_C"}, {610, "sJ1_U"}, {611, "sJ1_R"}, {612, "sJ1_D"},
    {613, "sJ1_L"}, {615, "sJ1_B1"}, {616, "sJ1_B2"}, {617, "sJ1_B3"}, {618, "sJ1_B4"}, {619, "sJ1_BNO"},
    {620, "sJ2_U"}, {621, "sJ2_R"}, {622, "sJ2_D"}, {623, "sJ2_L"}, {625, "sJ2_B1"}, {626, "sJ2_B2"},
    {627, "sJ2_B3"}, {628, "sJ2_B4"}, {629, "sJ2_BNO"}, {630, "sScreen"}, {631, "sReload"}, {632, "sColor"},
    {633, "sSndVol"}, {634, "sAudVol"}, {635, "sOffs_X"}, {636, "sOffs_Y"}, {637, "sDebug"}, {638, "sDPrev"},
    {640, "sJ1P_X"}, {641, "sJ1P_Y"}, {642, "sJ1P_Z"}, {643, "sJ1R_X"}, {644, "sJ1R_Y"}, {645, "sJ1R_Z"},
    {646, "sJ1SL1"}, {647, "sJ1SL2"}, {648, "sJ1PV1"}, {649, "sJ1PV2"}, {650, "sJ2P_X"}, {651, "sJ2P_Y"},
    {652, "sJ2P_Z"}, {653, "sJ2R_X"}, {654, "sJ2R_Y"}, {655, "sJ2R_Z"}, {656, "sJ2SL1"}, {657, "sJ2SL2"},
    {658, "sJ2PV1"}, {659, "sJ2PV2"}, {660, "sTr_U"}, {661, "sTr_R"}, {662, "sTr_D"}, {663, "sTr_L"},
    {664, "sTrSp"}, {665, "sTrB1Sh"}, {666, "sTrB2_Z"}, {667, "sTrB3_X"}, {668, "sTrB4_C"}, {670, "sCt_U"},
    {671, "sCt_R"}, {672, "sCt_D"}, {673, "sCt_L"}, {674, "sCtSp"}, {675, "sCtB1Sh"}, {676, "sCtB2_Z"},
    {677, "sCtB3_X"}, {678, "sCtB4_C"}
};

// Splits one CSV line the way the editor reads it: commas separate fields, a quoted field
// keeps its commas, blanks around unquoted fields are dropped.
std::vector<std::string> SplitCsv(const std::string& line) {
  // An empty result means the line is malformed. An empty line is not: it gives one empty field,
  // and "a," gives two fields, the second one empty. Callers tell the cases apart by the field
  // count.
  std::vector<std::string> fields;
  size_t i = 0;
  for (;;) {
    std::string f;
    while (i < line.size() && line[i] == ' ') ++i;
    // The quote is looked for after the leading blanks are skipped. For the line "a, b" ,c with
    // its first field in quotes, the field is a, b with its comma, the blank after the closing
    // quote is dropped, and the next field is c.
    if (i < line.size() && line[i] == '"') {
      size_t end = line.find('"', i + 1);
      // A quote that is never closed makes the whole line invalid, not just this field.
      if (end == std::string::npos) return {};
      f = line.substr(i + 1, end - i - 1);
      i = end + 1;
      while (i < line.size() && line[i] == ' ') ++i;
    } else {
      // With no further comma the field runs to the end of the line, and i is set to the line's
      // length so that the loop stops after storing it.
      size_t end = line.find(',', i);
      f = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      while (!f.empty() && f.back() == ' ') f.pop_back();
      i = end == std::string::npos ? line.size() : end;
    }
    fields.push_back(f);
    // The test comes after the field is stored, so the last field is kept even when it is empty.
    if (i >= line.size()) break;
    // Only a closed quoted field can stop on something other than a comma. Doubled quotes inside a
    // field are therefore not supported: the second quote is refused here.
    if (line[i] != ',') return {};
    ++i;
  }
  return fields;
}

// Cuts the text at CR LF while it is still Shift-JIS, which is sound because neither byte can be
// the second half of a two-byte character. Each row is converted to UTF-8 before splitting, so
// that it can be compared with the literals in this file.
std::vector<std::vector<std::string>> Rows(const std::string& sjis) {
  std::vector<std::vector<std::string>> rows;
  size_t pos = 0;
  while (pos < sjis.size()) {
    size_t end = sjis.find("\r\n", pos);
    // A last row without a line end still counts.
    if (end == std::string::npos) end = sjis.size();
    rows.push_back(SplitCsv(host::SjisToUtf8(sjis.substr(pos, end - pos))));
    // Steps over both line end bytes. When the text ends in CR LF, pos lands exactly on its size
    // and no empty row is added, so the row count is the same with or without a final line end.
    pos = end + 2;
  }
  return rows;
}

// Binary mode keeps the CR LF pairs as they are on every platform. A file that cannot be opened
// gives an empty string rather than an error, so a missing file shows up as a mismatch in the
// comparison.
std::string ReadRepoFile(const char* relative) {
  std::ifstream f(std::string(VELK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The fields of a row are the name, a text that must not be empty, four type letters in fields 2
// to 5 and the four matching argument descriptions in fields 6 to 9. The last two fields are only
// counted.
TEST(ScriptTables, FunctionTableRowsNamesAndFields) {
  auto rows = Rows(script::FunctionTableCsv());
  // An assertion rather than an expectation, because the loop below indexes all 300 rows.
  ASSERT_EQ(rows.size(), 300u);
  for (int k = 1; k <= 300; ++k) {
    const auto& r = rows[k - 1];
    // Guards the fixed indexes below. A row the parser refused arrives here with no fields and is
    // reported by its command number.
    ASSERT_EQ(r.size(), 12u) << "command " << k;
    EXPECT_EQ(r[0], kCommandIndex[k - 1]) << "command " << k;
    // The name is checked twice, against the list above and against the definition looked up by
    // number, so the row order and the lookup cannot drift apart unnoticed.
    EXPECT_EQ(r[0], script::CommandDefinition(k).name);
    for (int a = 2; a < 6; ++a) {
      // The next line reads the first character, so the field has to be exactly one letter long.
      ASSERT_EQ(r[a].size(), 1u) << "command " << k;
      EXPECT_NE(std::string("ifsevn").find(r[a][0]), std::string::npos) << "command " << k;
    }
    EXPECT_FALSE(r[1].empty()) << "command " << k;
    // An unused argument has no description; a used one has.
    for (int a = 0; a < 4; ++a) EXPECT_EQ(r[2 + a] == "n", r[6 + a].empty()) << "command " << k << " arg " << a + 1;
  }
}

// Each string gives the letters of arguments 1 to 4 in order, with n for an unused one. For
// if_var, "vssn" means a variable slot, two script lines and nothing. A wrong letter matters
// beyond the documentation, since it decides whether a number is adjusted when events are moved.
TEST(ScriptTables, ReviewedArgumentTypes) {
  // 'e' arguments are renumbered when event rows move; 'v' are variable slots; 's' lines.
  const std::pair<const char*, const char*> kReviewed[] = {
      {"init_jump", "ssnn"},   {"if_var", "vssn"},        {"jump", "svnn"},       {"let", "vvfe"},
      {"let_from", "vevv"},    {"let_to", "vvfv"},        {"let_int", "vien"},    {"end", "nnnn"},
      {"kill_evt", "eivv"},    {"active_evt", "eivv"},    {"add", "vvfv"},        {"loop", "viss"},
      {"call_script", "evnn"}, {"scope_callsc", "viie"},  {"then_callsc", "veen"}, {"if_eq", "vvfs"},
      {"if_active", "ssev"},   {"if_range", "viis"},      {"if_bit", "vvis"},     {"mod", "vvvf"},
      {"hit_chk_rect", "eevv"}, {"hit_chk_area", "iiii"}, {"put_active", "eeii"}, {"map_change", "eviv"},
      {"get_mapcid", "vevv"},  {"let_array", "eivf"},     {"get_array", "vevi"},  {"load_evt", "ivei"},
      {"save_evt", "ivie"},    {"speed_angle", "ivfv"},   {"speed_to_event", "efvv"}, {"if_sleep", "ssev"},
      {"loop_var", "vvss"},    {"joy_dir_chk", "iiss"},   {"key_chk", "issv"},    {"sel_get1", "vvev"},
      {"path_step_var", "vvev"}, {"particle", "eivv"},    {"part_gather", "even"}, {"hit_particle_rng", "eeii"},
      {"print_var_evt", "viie"}, {"set_textch", "ivie"},  {"flat_color", "iiiv"}, {"set_pos", "vvff"},
      {"set_aud_pos", "ivfv"}, {"set_snd_pos", "ivfv"},   {"set_zoom_depth", "ffnn"}, {"sin", "vvfn"},
  };
  for (auto [name, types] : kReviewed) {
    // Looks the command up by name, so these rows do not depend on its number. An unknown name
    // leaves k at 301, and the assertion after the loop stops the test before that number is used
    // as an index.
    int k = 1;
    while (k <= 300 && std::string(script::CommandDefinition(k).name) != name) ++k;
    ASSERT_LE(k, 300) << name;
    // Takes exactly four characters, so the field does not have to end in a zero byte.
    EXPECT_EQ(std::string(script::CommandDefinition(k).types, 4), types) << name;
  }
}

// Every slot is compared with VariableNameTable, which is indexed by the slot number itself, while
// the literal names are checked only for the slots listed by hand.
TEST(ScriptTables, VariableTableRowsAndNames) {
  auto rows = Rows(script::VariableTableCsv());
  // Slots without a name of their own still have a row, shown as "---". Leaving one out would
  // shift every later slot away from its row.
  ASSERT_EQ(rows.size(), 679u);
  for (int s = 1; s <= 679; ++s) {
    // A malformed row has no fields and must stop the test before its columns are read.
    ASSERT_EQ(rows[s - 1].size(), 4u) << "slot " << s;
    EXPECT_EQ(rows[s - 1][0], VariableNameTable[s].name) << "slot " << s;
    // The second column repeats the slot number as text, which shows a missing or doubled row at
    // the first place where it happens.
    EXPECT_EQ(rows[s - 1][1], std::to_string(s));
  }
  for (auto [slot, name] : kSlotNames) EXPECT_EQ(rows[slot - 1][0], name) << "slot " << slot;
  // For the numbered families mostly the first and last members are listed. With b0 in slot 100
  // and b63 in slot 163 the family fills 64 slots in a row, so an insertion in front of it or
  // within it moves at least one end.
  const std::pair<int, const char*> families[] = {
      {100, "b0"}, {163, "b63"}, {200, "i0"}, {263, "i63"}, {300, "l0"}, {331, "l31"}, {334, "par_b0"},
      {357, "par_l7"}, {358, "par_f0"}, {366, "act_b0"}, {397, "act_f7"}, {400, "f0"}, {411, "f11"},
      {500, "g0"}, {599, "g99"}, {79, "---"}, {614, "---"}, {679, "---"}};
  for (auto [slot, name] : families) EXPECT_EQ(rows[slot - 1][0], name) << "slot " << slot;
  // The third column is the type letter. Slots 357 and 358 are neighbours, par_l7 and par_f0, and
  // pin the exact place where the letter changes from i to f.
  EXPECT_EQ(rows[400 - 1][2], "f");
  EXPECT_EQ(rows[358 - 1][2], "f");
  EXPECT_EQ(rows[357 - 1][2], "i");
  EXPECT_EQ(rows[37 - 1][2], "i");
}

// Compares whole byte strings, so encoding, blanks and line ends count as well as the content. A
// change to a command definition or a slot name has to come with freshly generated files.
TEST(ScriptTables, DataFilesMatchTheCatalogues) {
  // data/func.csv and data/val.csv are generated (target script_tables); they must not drift.
  EXPECT_EQ(ReadRepoFile("data/func.csv"), script::FunctionTableCsv());
  // Both checks are expectations, so one run reports drift in either file.
  EXPECT_EQ(ReadRepoFile("data/val.csv"), script::VariableTableCsv());
}

}  // namespace
}  // namespace script_test
