// Array commands run through the interpreter on a scene with two consecutive array-data events.

#include <string>

#include "formats/blocks.h"
#include "commands_scene.h"
#include "host/core/sjis.h"

namespace {

using namespace cmdtest;

// Checks storing into and loading from a float array that spans two events, by running single
// script lines and then reading event memory, variables and the return value. An element number
// counts from the base event at 256 per event, so element 300 on base 8 is element 44 of event 9.
// Failures come in two kinds: a negative element or an event past the scene just returns 0, while
// an event of another kind or below the first also shows an error box and sets QuitFlag.
constexpr int32_t kLetArray = 184, kLetArray2 = 185, kGetArray = 186;

class ArrayCommands : public CommandScene {
 protected:
  static constexpr int32_t kArray = 8;  // events 8 and 9 hold elements 0..511
  void SetUp() override {
    CommandScene::SetUp();
    std::vector<float> first(256), second(256);
    for (int k = 0; k < 256; ++k) {
      // Each value is its element number across both events plus a half, so a read from the wrong
      // place shows which element was hit. Halves are exact in float, which lets the tests compare
      // with EXPECT_EQ.
      first[k] = k + 0.5f;
      second[k] = 256 + k + 0.5f;
    }
    Put(kArray, velktest::ArrayEvent(first));
    Put(kArray + 1, velktest::ArrayEvent(second, true));
    ev::SetStatus(kArray + 1, ev::kCarriedArray);
  }
  // Reads event memory directly, so stores are checked without relying on the load command. Here k
  // counts within one event, 0..255.
  static float Element(int32_t e, int k) { return ev::F32(e, int32_t(formats::ArrayDataBlock::ValueOffset(uint32_t(k)))); }
  std::string ErrorText() {
    auto boxes = Boxes();
    // Gives an empty string unless exactly one box was shown, so a missing or doubled message
    // fails the text search.
    return boxes.size() == 1 ? host::SjisToUtf8(boxes[0].textSjis) : std::string();
  }
};

TEST_F(ArrayCommands, StoreAndLoadAcrossEvents) {
  struct Case {
    const char* what;
    Line line;
    int32_t event, element;
    float want;
  };
  // Truncation gives 255, the last element of event 8; rounding would give 256 and land in event
  // 9.
  SetVar(F(0), 255.9f);
  SetVar(F(1), -7.25f);
  SetVar(I(0), 300);
  const Case cases[] = {
      {"literal value into the second event", {kLetArray, kArray, 300, 0, 250}, kArray + 1, 44, 2.5f},
      {"value from a variable", {kLetArray, kArray, 3, F(1), 999}, kArray, 3, -7.25f},
      {"element number from a variable, truncated", {kLetArray2, kArray, F(0), 0, -150}, kArray, 255, -1.5f},
      {"element 511 is the last of the second event", {kLetArray, kArray, 511, 0, 1}, kArray + 1, 255, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither answer a command gives, so the 1 checked below must come from this run.
    ev::SetI32(kOwn, CR::cRetVal, -1);
    RunLine(c.line);
    EXPECT_EQ(Element(c.event, c.element), c.want);
    EXPECT_EQ(RetVal(), 1);
  }
  // Loads: literal and variable element numbers; the status of the array event does not matter.
  ev::SetStatus(kArray + 1, ev::kDead);
  // Reads back the 2.5 that the first store case left in element 300.
  RunLine({kGetArray, F(2), kArray, 0, 300});
  EXPECT_EQ(Var(F(2)), 2.5f);
  EXPECT_EQ(RetVal(), 1);
  RunLine({kGetArray, F(3), kArray, I(0), 7});
  EXPECT_EQ(Var(F(3)), 2.5f);
  RunLine({kGetArray, F(3), kArray, 0, 10});
  EXPECT_EQ(Var(F(3)), 10.5f);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(ArrayCommands, OutOfRangeElementsAreRefusedSilently) {
  struct Case {
    const char* what;
    Line line;
  };
  SetVar(F(0), -0.5f);   // truncates to 0: a valid element
  SetVar(F(1), -3);
  const Case cases[] = {
      {"negative element", {kGetArray, F(5), kArray, 0, -1}},
      {"negative element from a variable", {kLetArray2, kArray, F(1), 0, 100}},
      {"event past the scene", {kLetArray, kArray, 256 * (kEvents - kArray), 0, 100}},
      {"event far past the scene", {kLetArray, kArray, 0x7FFFFFFF, 0, 100}},
      {"base past the scene", {kGetArray, F(5), 0x7FFFFFFF, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused load must leave its target variable alone, so 42 has to survive.
    SetVar(F(5), 42);
    ev::SetI32(kOwn, CR::cRetVal, -1);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), 0);
    EXPECT_EQ(Var(F(5)), 42);
    EXPECT_TRUE(Boxes().empty());
  }
  EXPECT_EQ(QuitFlag, 0);
  // -0.5 is element 0.
  RunLine({kLetArray2, kArray, F(0), 0, 100});
  EXPECT_EQ(Element(kArray, 0), 1.0f);
  // The scratch record after the last event is never an array.
  RunLine({kGetArray, F(5), kEvents, 0, 0});
  EXPECT_EQ(RetVal(), 0);
}

TEST_F(ArrayCommands, EventThatIsNoArrayIsReported) {
  struct Case {
    Line line;
    const char* name;
  };
  const Case cases[] = {
      {{kLetArray, kArray + 2, 0, 0, 250}, "let_array"},          // a character
      {{kLetArray2, kArray, I(0), 0, 250}, "let_array2"},         // I(0) holds 512: event 10
      {{kGetArray, F(5), kScript, 0, 3}, "get_array"},            // script data
      {{kGetArray, F(5), -1, 0, 3}, "get_array"},                 // base below the first event
      {{kLetArray, -300, 256, 0, 1}, "let_array"},
  };
  // The table holds the variable's number, not its value, so setting it here is early enough. 512
  // / 256 is 2, which leads from event 8 to event 10.
  SetVar(I(0), 512);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuitFlag = 0;
    SetVar(F(5), 42);
    // Event 10 is no array; its bytes are read as a float only to show that refused stores change
    // nothing there.
    const float before = Element(kArray + 2, 0);
    RunLine(c.line);
    const std::string text = ErrorText();
    EXPECT_NE(text.find(std::string("【") + c.name + "】"), std::string::npos) << text;
    EXPECT_NE(text.find("配列データイベント(又は正しい配列番号)を指定してください。"), std::string::npos);
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_EQ(RetVal(), 0);
    EXPECT_EQ(Var(F(5)), 42);
    EXPECT_EQ(Element(kArray + 2, 0), before);
  }
}

}  // namespace
