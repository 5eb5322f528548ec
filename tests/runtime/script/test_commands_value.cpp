// Value and arithmetic commands, run through the interpreter.
#include <cmath>
#include <ctime>
#include <limits>

#include "host/core/sjis.h"
#include "host/core/gcc12_string_warning.h"
#include "tests/runtime/script/commands_scene.h"

namespace cmdtest {
namespace {

// Command numbers, passed as the first field of a Line. The meaning of a1 to a4 depends on the
// command, so the same position can be a literal in one test and a variable slot in another.
constexpr int32_t kLet = 6, kLetFrom = 7, kAdd = 14, kMul = 15, kRand = 18, kAnd = 22, kXor = 23;
constexpr int32_t kAddLim = 26, kSub = 32, kSubLim = 33, kDecay = 45, kAddRand = 47, kShr = 69, kShl = 70;
constexpr int32_t kOr = 73, kLetTo = 74, kDiv = 98, kClamp = 109, kMulAdd = 114, kMsgFont = 131;
constexpr int32_t kMsgColor = 132, kMsgStyle = 133, kSetHitRect = 136;
constexpr int32_t kSelSet1 = 168, kSelSet2 = 169, kSelSet3 = 170, kSelSet4 = 171;
constexpr int32_t kSelGet1 = 172, kSelGet2 = 173, kSelGet3 = 174, kGetDate = 187, kMod = 193;
constexpr int32_t kRandVar = 213, kSetTextCh = 237, kLetInt = 294;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

using Value = CommandScene;

// let takes a1 as destination, a2 as source variable or 0 for none, a3 as a literal in hundredths
// and a4 as the event to write, 0 being the own one. So 150 stores 1.5.
TEST_F(Value, LetWritesTheOwnOrAnotherEvent) {
  RunLine({kLet, F(0), 0, 150, 0});
  EXPECT_EQ(Var(F(0)), 1.5f);

  SetVar(F(1), -2.25f);
  RunLine({kLet, F(2), F(1), 999, 0});  // the variable wins over the literal
  EXPECT_EQ(Var(F(2)), -2.25f);

  RunLine({kLet, F(0), 0, 300, 5});
  EXPECT_EQ(Var(F(0), 5), 3.0f);
  EXPECT_EQ(Var(F(0)), 1.5f);

  // The status variable follows CurrentEventIndex, which points at event 5 for the write.
  RunLine({kLet, kNowSt, 0, 30000, 5});
  // The literal is in hundredths for the status too: 30000 gives 300, the same status that let_int
  // writes further down with a plain 300.
  EXPECT_EQ(ev::Status(5), ev::kSleep);
  EXPECT_EQ(ev::Status(kOwn), ev::kActive);
  // The index must be put back after the write, or the commands that follow would act on event 5.
  EXPECT_EQ(CurrentEventIndex, kOwn);

  // An event past the scene is refused.
  RunLine({kLet, F(0), 0, 700, 4000});
  // The refused write must not end the program; the script simply goes on.
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(Value, LetFromChoosesTheSourceEvent) {
  // Every event's i3 holds ten times its index, so the value read tells which event it came from:
  // 70 means event 7.
  for (int32_t e = 0; e < kEvents; ++e) SetVar(I(3), static_cast<float>(e * 10), e);
  struct Case {
    const char* what;
    int32_t a2, a4;
    float idInVar;
    float expect;
  };
  const Case cases[] = {
      {"below 0: the event before", -1, 0, 0, (kOwn - 1) * 10.0f},
      {"0: the event after", 0, 0, 0, (kOwn + 1) * 10.0f},
      {"a positive ID", 7, 0, 0, 70.0f},
      {"a variable holding 0 is event 0", -1, F(0), 0.0f, 0.0f},
      {"a variable holding 3.9", 0, F(0), 3.9f, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetVar(F(0), c.idInVar);
    // No event's i3 holds -1, so a skipped write cannot pass on a result left by the previous
    // case.
    SetVar(F(1), -1);
    // a2 picks the event only while a4 is 0. With a variable in a4 its truncated value is the
    // index itself, so 0 there means event 0, not the event after, and 3.9 means event 3.
    RunLine({kLetFrom, F(1), c.a2, I(3), c.a4});
    EXPECT_EQ(Var(F(1)), c.expect);
  }
  // The source is read while CurrentEventIndex names it.
  RunLine({kLetFrom, F(1), 9, kNowSt, 0});
  EXPECT_EQ(Var(F(1)), static_cast<float>(ev::kActive));
  // The own event is active as well, so the first read could not tell the two apart. Putting event
  // 9 to sleep makes the second read prove the source.
  ev::SetStatus(9, ev::kSleep);
  RunLine({kLetFrom, F(1), 9, kNowSt, 0});
  EXPECT_EQ(Var(F(1)), static_cast<float>(ev::kSleep));
  EXPECT_EQ(CurrentEventIndex, kOwn);

  // Sources outside the scene are refused.
  for (float id : {-1.0f, 13.0f, 5e9f, kNaN}) {
    SetVar(F(0), id);
    SetVar(F(1), -1);
    RunLine({kLetFrom, F(1), 0, I(3), F(0)});
    EXPECT_EQ(Var(F(1)), -1.0f) << id;
  }
}

// A particle script runs on the scratch record after the last event: "the event after it"
// lies past the array and is refused.
TEST_F(Value, LetFromOnTheScratchRecord) {
  const int32_t scratch = kEvents;
  Put(scratch, velktest::CharacterEvent({.action = 3, .scriptEvent = kScript}));
  ev::SetI32(scratch, CR::cScrCnt, 1);
  // The last real event is "the event before" the scratch record, so the second command has a
  // valid source and must read 11.
  SetVar(I(3), 11, kEvents - 1);
  SetVar(F(1), -1, scratch);
  // The refused command comes first, so the 11 in f2 also shows that the script carries on after a
  // refusal.
  Script({{kLetFrom, F(1), 0, I(3), 0}, {kLetFrom, F(2), -1, I(3), 0}});
  ScriptStepCounter = 0;
  RunScript(scratch);
  EXPECT_EQ(Var(F(1), scratch), -1.0f);
  EXPECT_EQ(Var(F(2), scratch), 11.0f);
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(Value, LetToAndLetInt) {
  SetVar(F(0), 0.0f);
  // A marker in event 0: a destination of 0 must mean no write, not a write to event 0.
  SetVar(I(1), 5, 0);
  RunLine({kLetTo, I(1), 0, 700, F(0)});  // destination 0: nothing
  EXPECT_EQ(Var(I(1), 0), 5.0f);

  SetVar(F(0), 8.0f);
  // let_to takes the destination event from the variable in a4. Here f0 holds 8, and the literal
  // 700 is 7 in hundredths.
  RunLine({kLetTo, I(1), 0, 700, F(0)});
  EXPECT_EQ(Var(I(1), 8), 7.0f);
  RunLine({kLetTo, kNowSt, 0, 10000, F(0)});
  EXPECT_EQ(ev::Status(8), ev::kDead);

  // let_int takes its literal whole, so 150 stores 150 where let would store 1.5. Its third
  // argument is the event, 0 for the own one.
  RunLine({kLetInt, F(2), 150, 0});
  EXPECT_EQ(Var(F(2)), 150.0f);
  RunLine({kLetInt, F(2), -7, 9});
  EXPECT_EQ(Var(F(2), 9), -7.0f);
  // let_int leaves CurrentEventIndex alone: the status variable writes the own event.
  RunLine({kLetInt, kNowSt, 300, 5});
  EXPECT_EQ(ev::Status(kOwn), ev::kSleep);
  EXPECT_EQ(ev::Status(5), ev::kActive);
}

TEST_F(Value, ArithmeticWritesTheDestination) {
  struct Case {
    Line line;
    float a;              // f0 before
    int32_t dest;
    float expect;
  };
  // No case below writes f1, so setting it once is enough; f0 is overwritten by several cases and
  // is set again before each.
  SetVar(F(1), 4.0f);
  // a1 is the left operand, a2 the right operand's variable, a3 its literal in hundredths when a2
  // is 0, and a4 the destination, 0 meaning a1. The multiply-add case differs: a4 is the factor,
  // a2 or a3 gives the addend, and the result goes to a1. An overflowing product stays infinity
  // and is not reported.
  const Case cases[] = {
      {{kAdd, F(0), 0, 150, 0}, 1.0f, F(0), 2.5f},
      {{kAdd, F(0), F(1), 150, 0}, 1.0f, F(0), 5.0f},
      {{kSub, F(0), 0, 300, 0}, 1.0f, F(0), -2.0f},
      {{kSub, F(0), 0, 300, I(0)}, 1.0f, I(0), -2.0f},
      {{kMul, F(0), F(1), 0, F(2)}, 2.5f, F(2), 10.0f},
      {{kDiv, F(0), 0, 400, 0}, 10.0f, F(0), 2.5f},
      {{kDiv, F(0), F(1), 0, I(2)}, -10.0f, I(2), -2.0f},  // -2.5 truncated by the int variable
      {{kMulAdd, F(0), 0, 50, F(1)}, 3.0f, F(0), 12.5f},   // 3 * 4 + 0.5
      {{kMul, F(0), 0, 1000000, 0}, 3e38f, F(0), std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.line.cmd);
    SetVar(F(0), c.a);
    RunLine(c.line);
    EXPECT_EQ(Var(c.dest), c.expect);
  }
  // With a destination, a1 keeps its value.
  SetVar(F(0), 1.0f);
  RunLine({kSub, F(0), 0, 300, I(0)});
  EXPECT_EQ(Var(F(0)), 1.0f);
  EXPECT_EQ(QuitFlag, 0);
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST_F(Value, DivisionByZeroIsReportedAndWritesNothing) {
  const std::string text = host::Utf8ToSjis("0除算を検知しました。");
  struct Case {
    Line line;
    float divisorVar;
    const char* name;
  };
  // A named divisor variable that holds 0 still counts: the literal 500 beside it is no fallback.
  // Negative zero is caught as well. For mod the fields shift to destination, dividend, divisor
  // variable, divisor literal, and the zero test comes after truncation.
  const Case cases[] = {
      {{kDiv, F(0), 0, 0, 0}, 0, "div"},
      {{kDiv, F(0), F(1), 500, 0}, 0.0f, "div"},
      {{kDiv, F(0), F(1), 0, 0}, -0.0f, "div"},
      {{kMod, F(0), F(2), F(1), 0}, 0.5f, "mod"},  // truncates to 0
      {{kMod, F(0), F(2), 0, 0}, 0, "mod"},
      {{kMod, F(0), F(2), 0, 99}, 0, "mod"},       // 0.99 truncates to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the flag at 1, which would hide a missing report in this one.
    QuitFlag = 0;
    SetVar(F(0), 9.0f);
    SetVar(F(1), c.divisorVar);
    SetVar(F(2), 7.0f);
    // Called for its side effect: it drops boxes from earlier runs, so the count of one below
    // belongs to this command.
    Boxes();
    RunLine(c.line);
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_EQ(Var(F(0)), 9.0f);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is Shift-JIS, so the match is on bytes: the command name between the two-byte
    // lenticular brackets, a carriage return, then the message.
    EXPECT_NE(boxes[0].textSjis.find(std::string("\x81\x79") + c.name + "\x81\x7a\r" + text), std::string::npos);
    EXPECT_NE(boxes[0].textSjis.find("0" + host::Utf8ToSjis("行目")), std::string::npos);
  }
}
VELK_GCC12_STRING_WARNING_ON

TEST_F(Value, ModTruncatesBothOperands) {
  struct Case {
    float dividend;
    int32_t divisorSlot;
    float divisorVar;
    int32_t divisorLit;
    float expect;
  };
  // The result takes the sign of the dividend: -7.9 becomes -7, and -7 mod 3 is -1. NaN converts
  // to INT_MIN, and -2147483648 mod 7 is -2. INT_MIN mod -1 needs its own handling, because the
  // quotient does not fit in 32 bits and the plain C++ operation is undefined.
  const Case cases[] = {
      {-7.9f, F(1), 3.0f, 0, -1.0f},
      {7.0f, F(1), -3.0f, 0, 1.0f},
      {7.5f, 0, 0, 250, 1.0f},                 // 7 mod 2
      {-2147483648.0f, F(1), -1.0f, 0, 0.0f},  // INT_MIN mod -1
      {kNaN, F(1), -1.0f, 0, 0.0f},
      {kNaN, F(1), 7.0f, 0, -2.0f},            // INT_MIN mod 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dividend);
    SetVar(F(1), c.divisorVar);
    SetVar(F(2), c.dividend);
    RunLine({kMod, F(0), F(2), c.divisorSlot, c.divisorLit});
    EXPECT_EQ(Var(F(0)), c.expect);
    EXPECT_EQ(QuitFlag, 0);
  }
}

TEST_F(Value, BoundedAdditions) {
  struct Case {
    int32_t cmd;
    float a, b;
    int32_t lim;  // a4 in hundredths
    float expect;
  };
  // The sign of the limit picks its side. For the addition a positive limit is a ceiling and a
  // negative one a floor: -20 + 3 = -17 is raised to -10. The subtraction is the mirror image:
  // limit 0 is a floor, while -5 is a ceiling, so 1 - 3 = -2 drops to -5 and -7 stays. Decay moves
  // a toward 0 by b without crossing it and keeps the sign and at least the limit's magnitude: -1
  // with limit 2 ends at -2.
  const Case cases[] = {
      {kAddLim, 9, 3, 1000, 10},
      {kAddLim, 9, 3, -1000, 12},
      {kAddLim, -20, 3, -1000, -10},
      {kSubLim, 1, 3, 0, 0},
      {kSubLim, 1, 3, -500, -5},
      {kSubLim, -10, -3, -500, -7},
      {kDecay, 0.5f, 0.1f, 100, 1},
      {kDecay, -3, 1, 0, -2},
      {kDecay, 0.05f, 0.1f, 0, 0},
      {kDecay, -0.05f, 0.1f, 0, 0},
      {kDecay, 5, 1, 200, 4},
      {kDecay, -5, 1, 200, -4},
      {kDecay, -1, 1, 200, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " a " << c.a << " b " << c.b << " lim " << c.lim);
    SetVar(F(0), c.a);
    SetVar(F(1), c.b);
    RunLine({c.cmd, F(0), F(1), 0, c.lim});
    EXPECT_FLOAT_EQ(Var(F(0)), c.expect);
  }
  // clamp: a4 is not a limit; B is the bound on both sides.
  struct ClampCase {
    float a;
    int32_t m;
    float expect;
  };
  for (const ClampCase& c : {ClampCase{-12, 1000, -10}, ClampCase{12, 1000, 10}, ClampCase{3, 1000, 3},
                             ClampCase{-3, 1000, -3}}) {
    SetVar(F(0), c.a);
    // The bound 1000 is 10 in hundredths and gives the range -10 to 10. If the 5 in a4 acted as a
    // limit, 12 would not end at 10.
    RunLine({kClamp, F(0), 0, c.m, 5});
    EXPECT_EQ(Var(F(0)), c.expect) << c.a;
  }
}

TEST_F(Value, BitOperationsOnTruncatedIntegers) {
  struct Case {
    Line line;
    float operand;  // f1
    int32_t dest;
    float expect;
  };
  SetVar(I(5), 5);
  // Literals here are whole numbers, not hundredths: 6.9 truncates to 6, and 6 AND 3 is 2. Shifts
  // use another layout: value, count, then destination, with 0 writing back to the value. The
  // count is taken modulo 32 and the right shift keeps the sign. A left shift keeps the low 32
  // bits, so 3 << 31 leaves just the top bit, INT_MIN.
  const Case cases[] = {
      {{kAnd, F(0), F(1), 3, 0}, 6.9f, F(0), 2},
      {{kOr, F(0), F(1), 1, 0}, 6.0f, F(0), 7},
      {{kXor, F(0), F(1), 0, I(5)}, 6.0f, F(0), 3},  // the operand variable wins over a3
      {{kAnd, F(0), F(1), -1, 0}, kNaN, F(0), -2147483648.0f},
      {{kShr, F(1), 1, 0}, -8.0f, F(1), -4},
      {{kShr, F(1), 33, F(0)}, -8.0f, F(0), -4},      // 33 AND 31 = 1
      {{kShr, F(1), -1, F(0)}, -8.0f, F(0), -1},      // -1 AND 31 = 31
      {{kShl, F(1), 33, F(0)}, 3.0f, F(0), 6},
      {{kShl, F(1), 31, F(0)}, 3.0f, F(0), -2147483648.0f},
      {{kShl, F(1), 1, F(0)}, kNaN, F(0), 0},         // INT_MIN << 1 loses its bit
      {{kShl, F(1), -1, F(0)}, -1.0f, F(0), -2147483648.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.line.cmd << " a2 " << c.line.a2);
    SetVar(F(1), c.operand);
    RunLine(c.line);
    EXPECT_EQ(Var(c.dest), c.expect);
  }
}

TEST_F(Value, RandomCommandsShareTheGeneratorSequence) {
  // First values after seeding with 1: 41, 18467, 6334.
  host::srand(1);
  // The bounds are in hundredths, so 100 and 300 ask for a value from 1 up to, but not including,
  // 3.
  RunLine({kRand, F(0), 100, 300});
  const float r0 = 41 / 32768.0f;
  EXPECT_EQ(Var(F(0)), 1.0f + r0 * 2.0f);
  // Reading this variable consumes a generator value, so the order of the steps matters: the next
  // command gets 6334, not 18467.
  EXPECT_EQ(Var(kMRand), 18467 / 32768.0f);  // the random variable draws the next value

  SetVar(F(1), 10.0f);
  RunLine({kAddRand, F(1), -100, 100});
  EXPECT_EQ(Var(F(1)), 10.0f + -1.0f + (6334 / 32768.0f) * 2.0f);

  // A high bound below the low one gives a value in (high, low].
  SetVar(F(2), 5.0f);
  SetVar(F(3), 1.0f);
  for (int i = 0; i < 50; ++i) {
    // The formula is low + r * (high - low) with r from 0 up to but not including 1. With 5 and 1
    // it gives 5 at r = 0 and never quite reaches 1.
    RunLine({kRandVar, F(0), F(2), F(3)});
    float v = Var(F(0));
    EXPECT_LE(v, 5.0f);
    EXPECT_GT(v, 1.0f);
  }

  // The same seed replays the same values.
  auto draw = [&] {
    std::vector<float> out;
    for (int i = 0; i < 5; ++i) {
      RunLine({kRand, F(0), 100, 300});
      out.push_back(Var(F(0)));
    }
    return out;
  };
  host::srand(1);
  auto first = draw();
  host::srand(1);
  EXPECT_EQ(draw(), first);
  for (float v : first) {
    EXPECT_GE(v, 1.0f);
    EXPECT_LT(v, 3.0f);
  }
}

TEST_F(Value, GroupsOfVariables) {
  struct Case {
    Line line;
    std::vector<std::pair<int32_t, float>> writes;  // offset from V, value
  };
  const int32_t v = L(0);
  // The font case stores 24 when a3 is 0 and splits a4 into its low three bits at V+8 to V+10: 5
  // gives 1, 0, 1 and 2 gives 0, 1, 0. The other groups store their arguments unchanged, as whole
  // numbers, at offsets that need not be adjacent.
  const Case cases[] = {
      {{kMsgFont, v, 3, 0, 5}, {{6, 3}, {7, 24}, {8, 1}, {9, 0}, {10, 1}}},
      {{kMsgFont, v, 1, 16, 2}, {{6, 1}, {7, 16}, {8, 0}, {9, 1}, {10, 0}}},
      {{kMsgColor, v, 255, 128, 7}, {{11, 255}, {12, 128}, {13, 7}}},
      {{kMsgStyle, v, 90, 2, 1}, {{14, 90}, {15, 2}, {16, 1}}},
      {{kSelSet1, I(0), 150, -2, 9}, {{4, 150}, {5, -2}, {22, 9}}},
      {{kSelSet2, I(0), 1, 2, 3}, {{14, 1}, {15, 2}, {17, 3}}},
      {{kSelSet3, I(0), 1, 2, 3}, {{18, 1}, {29, 2}, {60, 3}}},
      {{kSelSet4, I(0), 1, 2, 3}, {{23, 1}, {24, 2}, {25, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.line.cmd);
    // The filler must differ from the expected values, and the fill must reach offset 60, the
    // farthest one written from i0.
    for (int n = 0; n < 64; ++n) SetVar(I(n), -99);
    for (int n = 0; n < 32; ++n) SetVar(L(n), -99);
    RunLine(c.line);
    for (auto [k, val] : c.writes) EXPECT_EQ(Var(c.line.a1 + k), val) << "V+" << k;
    // The base slot V is not part of the block and must keep the filler.
    EXPECT_EQ(Var(c.line.a1), -99.0f);
  }
}

TEST_F(Value, GroupsRunningPastTheLastSlotAreRefused) {
  // Blocks that would reach past slot 679 (or start below 0) are refused whole.
  SetVar(F(0), -1);
  RunLine({kSelSet3, 620, 1, 2, 3});        // V + 60 = 680
  RunLine({kMsgFont, 670, 1, 2, 3});        // V + 10 = 680
  RunLine({kMsgColor, -5, 1, 2, 3});
  RunLine({kGetDate, 675});                 // V + 7 = 682
  RunLine({kSelGet2, F(0), 0, 660});        // reads W + 26 = 686
  RunLine({kSelGet1, F(0), F(1), 0, -30});  // reads W + 20 = -10
  // f0 is the destination of both refused readers, so it would change if either had copied
  // something.
  EXPECT_EQ(Var(F(0)), -1.0f);
  EXPECT_EQ(QuitFlag, 0);
  // A block that ends inside the tables is written: g39 + 60 = g99.
  RunLine({kSelSet3, G(39), 1, 2, 3});
  EXPECT_EQ(Var(G(57)), 1.0f);
  EXPECT_EQ(Var(G(68)), 2.0f);
  EXPECT_EQ(Var(G(99)), 3.0f);
}

TEST_F(Value, ChoiceReadersReadAnotherEventInPlace) {
  const int32_t w = I(0);
  SetVar(I(20), 11, 9);
  SetVar(I(21), 12, 9);
  SetVar(I(26), 16, 9);
  SetVar(I(27), 17, 9);
  SetVar(I(28), 18, 9);
  // The own event gets different values in the same slots, so a read from the wrong event shows
  // up.
  SetVar(I(20), 1);
  SetVar(I(21), 2);
  // The destinations come first, then the event and the base slot W. The three readers take W+20
  // and W+21, W+26, and W+27 and W+28.
  RunLine({kSelGet1, F(0), F(1), 9, w});
  EXPECT_EQ(Var(F(0)), 11.0f);
  EXPECT_EQ(Var(F(1)), 12.0f);
  RunLine({kSelGet2, F(2), 9, w});
  EXPECT_EQ(Var(F(2)), 16.0f);
  RunLine({kSelGet3, F(3), F(4), 9, w});
  EXPECT_EQ(Var(F(3)), 17.0f);
  EXPECT_EQ(Var(F(4)), 18.0f);
  // An event of 0 or below means the own event here, unlike let_from, where those values pick a
  // neighbour.
  for (int32_t self : {0, -4}) {
    RunLine({kSelGet1, F(0), F(1), self, w});
    EXPECT_EQ(Var(F(0)), 1.0f);
    EXPECT_EQ(Var(F(1)), 2.0f);
  }
  // An event past the scene: nothing read or written.
  SetVar(F(0), -1);
  RunLine({kSelGet1, F(0), F(1), 5000, w});
  EXPECT_EQ(Var(F(0)), -1.0f);
}

TEST_F(Value, GetDateWritesTheLocalTime) {
  // The clock is read on both sides of the command, so the test holds even when the second turns
  // during the run.
  std::time_t before = std::time(nullptr);
  RunLine({kGetDate, L(0)});
  std::time_t after = std::time(nullptr);
  std::tm t{};
  t.tm_year = static_cast<int>(Var(L(0))) - 1900;
  t.tm_mon = static_cast<int>(Var(L(1))) - 1;
  t.tm_mday = static_cast<int>(Var(L(2)));
  t.tm_hour = static_cast<int>(Var(L(3)));
  t.tm_min = static_cast<int>(Var(L(4)));
  t.tm_sec = static_cast<int>(Var(L(5)));
  // A negative value lets mktime work out whether daylight saving applies; a fixed one could shift
  // the result by an hour.
  t.tm_isdst = -1;
  std::time_t written = std::mktime(&t);
  EXPECT_GE(written, before);
  // std::time reads the coarse clock, which can lag the precise one the
  // command reads by a tick, so across a second's turn it may say one less.
  EXPECT_LE(written, after + 1);
  EXPECT_GE(Var(L(6)), 0.0f);
  EXPECT_LE(Var(L(6)), 999.0f);
  EXPECT_EQ(static_cast<int>(Var(L(7))), t.tm_wday);  // mktime fills the day of the week
}

TEST_F(Value, FixedFieldWriters) {
  RunLine({kSetHitRect, -4, -8, 12, 16});
  EXPECT_EQ(ev::I32(kOwn, CR::cHitX1), -4);
  EXPECT_EQ(ev::I32(kOwn, CR::cHitY1), -8);
  EXPECT_EQ(ev::I32(kOwn, CR::cHitX2), 12);
  EXPECT_EQ(ev::I32(kOwn, CR::cHitY2), 16);

  struct Case {
    Line line;
    int32_t event, index, byte;
  };
  SetVar(F(0), 321.0f);  // low 8 bits: 65
  // The fields are index, value variable or 0, literal, and event or 0 for the own one. The value
  // is cut to its low byte: 0x141 stores 0x41, 321 - 256 = 65, and -1 stores 0xFF.
  const Case cases[] = {
      {{kSetTextCh, 0, 0, 0x141, 0}, kOwn, 0, 0x41},
      {{kSetTextCh, 11, F(0), 7, 9}, 9, 11, 65},
      {{kSetTextCh, 3, 0, -1, 0}, kOwn, 3, 0xFF},
  };
  for (const Case& c : cases) {
    RunLine(c.line);
    EXPECT_EQ(ev::Block(c.event)[972 + c.index], c.byte);
  }
  // Index 12 or more (and negatives, taken unsigned) change nothing; neither does a bad event.
  uint8_t before[1024];
  std::memcpy(before, ev::Block(kOwn), 1024);
  for (const Line& l : {Line{kSetTextCh, 12, 0, 1}, Line{kSetTextCh, -1, 0, 1}, Line{kSetTextCh, 1, 0, 1, 5000}}) {
    RunLine(l);
    // Sixteen bytes cover the twelve valid places and the four after them, so a write at index 12
    // would be seen.
    EXPECT_EQ(std::memcmp(before + 972, ev::Block(kOwn) + 972, 16), 0);
  }
}

}  // namespace
}  // namespace cmdtest
