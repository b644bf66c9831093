// Messages typed from compiled fixture scenes: the message commands through
// the task runner, with the manual clock and the key counters.
#include "msg_game.h"
#include "vm/vm_internal.h"

namespace {

// Returns the op codes as a string of opCount bytes: '1' and '2' for one- and two-byte characters,
// and letters for the marks.
std::string Ops() { return std::string(reinterpret_cast<const char*>(g_MsgCurrent->ops), size_t(g_MsgCurrent->opCount)); }
// Returns the text bytes up to textCount; the terminator is not included.
std::string RecText() { return std::string(g_MsgCurrent->text, size_t(g_MsgCurrent->textCount)); }

TEST_F(MsgGame, TypesTwoMessagesWithAClickWaitBetween) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  // The delay is 100, and at the default size of 20 each two-byte character fills a 20-pixel
  // column: [0, 20), [20, 40), [40, 60).
  MessageLayer(s, 320, 120, 100);
  Text(s, Sj("あいう"));
  End(s);
  s.Let(fx::Var(1000), fx::Int(1));
  Text(s, Sj("えお"));
  End(s);
  s.Let(fx::Var(1000), fx::Int(2));
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(2);  // the closing command yields; typing starts on the next pass
  EXPECT_GT(InkIn(0, 20), 0);  // the first character at once
  EXPECT_EQ(InkIn(20, 60), 0);
  // After 99 ms the second character is still hidden; the 100th millisecond reveals it.
  Clock_Advance(99);
  Frames(1);
  EXPECT_EQ(InkIn(20, 40), 0);
  Clock_Advance(1);
  Frames(1);
  EXPECT_GT(InkIn(20, 40), 0);  // the second after its delay
  EXPECT_EQ(InkIn(40, 60), 0);
  // Counter 1 is the press and counter 2 the hold on the following frame; typing then finishes and
  // the record waits at the click mark.
  Key(1, 1);  // a click during typing shows the rest
  Frames(1);
  Key(1, 2);
  Frames(1);
  EXPECT_GT(InkIn(40, 60), 0);
  EXPECT_EQ(g_MsgCurrent->waiting, 1);
  EXPECT_EQ(I(1000), 0);
  Clock_Advance(10000);
  Frames(3);  // a held key does not pass the click mark
  EXPECT_EQ(I(1000), 0);
  Key(1, 1);  // a click at the mark goes on
  Frames(1);
  Key(1, 2);
  Frames(1);
  EXPECT_EQ(I(1000), 1);
  EXPECT_EQ(InkIn(40, 60), 0);  // the page mark cleared the layer
  Frames(1);
  EXPECT_GT(InkIn(0, 20), 0);  // the next message's first character at once
  EXPECT_EQ(InkIn(20, 40), 0);
  Key(17, 3);  // Ctrl held: the block at once, past its click mark
  Frames(1);
  EXPECT_GT(InkIn(20, 40), 0);
  Frames(1);
  EXPECT_EQ(I(1000), 2);
  EXPECT_TRUE(errors.Empty());
}

TEST_F(MsgGame, SettingsAndQuery) {
  game.IntVar(1000).IntVar(1001).IntVar(1002).IntVar(1003);
  fx::Scene& s = Main();
  // A key of 0 reads back as kMsgNoKey; key2 was not given and also reads kMsgNoKey.
  s.Cmd("msg", {{"mode", fx::Int(1)}, {"key0", fx::Int(0)}, {"key1", fx::Int(65)},
                {"key4", fx::Int(16)}, {"delay", fx::Int(250)}, {"closenewline", fx::Int(0)},
                {"closepage", fx::Int(7)}, {"closeclick", fx::Int(0)}});
  s.Cmd("msgget", {{"closepage", fx::Int(0)}, {"out", fx::Var(1000)}});
  s.Cmd("msgget", {{"closeclick", fx::Int(0)}, {"x", fx::Int(0)}, {"out", fx::Var(1001)}});
  s.Cmd("msgget", {{"mode", fx::Int(0)}, {"closepage", fx::Int(0)}, {"out", fx::Var(1002)}});
  s.Cmd("msgget", {{"closenewline", fx::Int(0)}, {"out", fx::Var(1003)}});
  Idle(s);
  ASSERT_TRUE(Load());
  // The pen x is set before the first frame, so the msgget that names both close-click and x reads
  // 37.
  g_MsgCurrent->penX = 37;
  Frames(1);
  EXPECT_EQ(g_MsgAdvanceKeys[0], kMsgNoKey);
  EXPECT_EQ(g_MsgAdvanceKeys[1], 65);
  EXPECT_EQ(g_MsgAdvanceKeys[4], 16);
  EXPECT_EQ(g_MsgAdvanceKeys[2], kMsgNoKey);
  EXPECT_EQ(g_MsgCurrent->delay, 250);
  EXPECT_EQ(I(1000), 7);
  EXPECT_EQ(I(1001), 37);  // the lowest id given wins: pen x before close-click
  // Following the same rule, mode wins over closepage.
  EXPECT_EQ(I(1002), 1);
  EXPECT_EQ(I(1003), 0);
}

TEST_F(MsgGame, ClickMarkInTextModeYieldsAndIgnoresTheRest) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  // In text mode the click mark is appended and the command yields. The new line given in the same
  // command is never appended, and closeclick 0 is not applied: closeClick stays 1.
  s.Cmd("msg", {{"click", fx::Int(1)}, {"newline", fx::Int(1)}, {"closeclick", fx::Int(0)}});
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(Ops(), "C");
  EXPECT_EQ(g_MsgCurrent->closeClick, 1);
  // The Let has not run during the yielding frame; it runs on the next frame.
  EXPECT_EQ(I(1000), 0);
  Frames(1);
  EXPECT_EQ(I(1000), 1);
}

TEST_F(MsgGame, MarksAppendOnlyForOne) {
  fx::Scene& s = Main();
  // A value of 2 appends nothing. The second command gives "RPrp": new line, page, and their
  // second forms.
  s.Cmd("msg", {{"newline", fx::Int(2)}, {"page", fx::Int(2)}, {"newline2", fx::Int(2)},
                {"page2", fx::Int(2)}, {"click", fx::Int(2)}, {"clear", fx::Int(2)}});
  s.Cmd("msg", {{"newline", fx::Int(1)}, {"page", fx::Int(1)}, {"newline2", fx::Int(1)},
                {"page2", fx::Int(1)}});
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("msg", {{"clear", fx::Int(1)}});
  Idle(s);
  ASSERT_TRUE(Load());
  // The line height set before the frame is the one the new-line op records.
  g_MsgCurrent->lineHeight = 33;
  Frames(1);
  EXPECT_EQ(Ops(), "RPrp");
  EXPECT_EQ(g_MsgCurrent->opLineHeight[0], 33);
  Frames(1);
  // The clear after the one-frame wait empties the record.
  EXPECT_EQ(g_MsgCurrent->opCount, 0);
}

TEST_F(MsgGame, TextKeepsItsBytesAndSplitsCharacters) {
  fx::Scene& s = Main();
  // The characters are a, tab, the kanji (two bytes), the half-width byte, and the lone lead byte,
  // which becomes a one-byte op: "11211".
  Text(s, "a\t" + Sj("漢") + "\xB1" + "\x82");  // tab, kanji, half-width ｱ, lone lead byte
  Idle(s);
  ASSERT_TRUE(Load());
  g_MsgCurrent->delay = 30;
  Frames(1);
  EXPECT_EQ(Ops(), "11211");
  EXPECT_EQ(RecText(), "a\t" + Sj("漢") + "\xB1\x82");
  // One-byte characters get half the delay (30 gives 15); two-byte characters get all of it.
  EXPECT_EQ(g_MsgCurrent->opDelay[0], 15);
  EXPECT_EQ(g_MsgCurrent->opDelay[2], 30);
  EXPECT_EQ(g_MsgCurrent->ops[5], 0);
}

TEST_F(MsgGame, TextUpToTheLimitAndNotPastIt) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  // 8189 + 1 is exactly 8190 and accepted; the next byte is refused. The script stops there, so
  // the Let never sets 1000.
  Text(s, std::string(8189, 'a'));
  Text(s, "b");   // exactly 8190
  Text(s, "c");   // one too many
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_MsgCurrent->textCount, 8190);
  EXPECT_EQ(g_MsgCurrent->opCount, 8190);
  EXPECT_EQ(g_MsgCurrent->text[8189], 'b');
  EXPECT_TRUE(Reported(102000));
  EXPECT_EQ(I(1000), 0);
}

TEST_F(MsgGame, FullRecordStillClosesAndTypes) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  MessageLayer(s, 200, 60);
  Text(s, std::string(8190, 'a'));
  End(s);
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  // 8190 characters plus the three default close marks (click, new line, page) and the end mark
  // make 8194.
  EXPECT_EQ(g_MsgCurrent->opCount, 8194);
  // Ctrl held types everything and passes the click mark.
  Key(17, 2);
  Frames(3);
  EXPECT_EQ(I(1000), 1);
  EXPECT_TRUE(errors.Empty());
}

TEST_F(MsgGame, ControlMarksStopAtTheOpLimit) {
  fx::Scene& s = Main();
  s.Cmd("msg", {{"mode", fx::Int(0)}});
  // 8191 new-line marks in collect mode stop at kMsgOpFillMax and report.
  s.Loop(fx::Int(8191));
  s.Cmd("msg", {{"newline", fx::Int(1)}});
  s.EndLoop();
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_MsgCurrent->opCount, kMsgOpFillMax);
  EXPECT_TRUE(Reported(102000));
}

TEST_F(MsgGame, PrintFormatsValues) {
  fx::Scene& s = Main();
  s.Cmd("msgprint", {{"value", fx::Int(-42)}});
  s.Cmd("msgprint", {{"value", fx::Dbl(1.5)}});
  s.Cmd("msgprint", {{"value", fx::Text("a\tb")}});
  s.Cmd("msgprint", {{"value", fx::Text("\xB1")}});  // half-width katakana becomes a space
  s.Cmd("msgprint", {{"value", fx::Text(Sj("あ"))}});
  s.Cmd("msgprint", {{"value", fx::Text("")}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  // -42 gives three ops and "%f" of 1.5 gives eight. The tab and the half-width byte each become a
  // space, so "a b" and " " add four more, fifteen '1' ops in all. The hiragana is one '2', and
  // the empty string adds nothing.
  EXPECT_EQ(RecText(), "-421.500000a b " + Sj("あ"));
  EXPECT_EQ(Ops(), "1111111111111112");
  EXPECT_TRUE(errors.Empty());
}

TEST_F(MsgGame, PrintLimits) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  // 8185 + 3 + 1 = 8189 is accepted; printing "f" would reach 8190, so print stops one byte below
  // the msgtext limit.
  Text(s, std::string(8185, 'a'));
  s.Cmd("msgprint", {{"value", fx::Text("bcd")}});  // 8188
  s.Cmd("msgprint", {{"value", fx::Text("e")}});    // 8189: still accepted
  s.Cmd("msgprint", {{"value", fx::Text("f")}});    // would reach 8190
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_MsgCurrent->textCount, 8189);
  EXPECT_TRUE(Reported(102000));
  EXPECT_EQ(I(1000), 0);
}

TEST_F(MsgGame, PrintRefusesLongValues) {
  fx::Scene& s = Main();
  // 1024 bytes is accepted and 1025 is refused whole.
  s.Cmd("msgprint", {{"value", fx::Text(std::string(1024, 'a'))}});
  s.Cmd("msgprint", {{"value", fx::Text(std::string(1025, 'a'))}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_MsgCurrent->textCount, 1024);
  EXPECT_TRUE(Reported(102030));
}

TEST_F(MsgGame, CollectModeClosesWithTheEndMarkOnly) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  s.Cmd("msg", {{"mode", fx::Int(0)}});
  Text(s, "abc");
  End(s);
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  // In collect mode only the end mark is appended, none of the close marks.
  EXPECT_EQ(Ops(), "111E");
  EXPECT_EQ(g_MsgCurrent->needsReset, 1);
  TaskRec* sys = static_cast<TaskRec*>(Task_SystemNode()->record);
  EXPECT_EQ(sys->msgFlag, 1);
  EXPECT_EQ(sys->msgWord[0], uint32_t(fx::kTypeInt) << 16);
  EXPECT_EQ(sys->msgWord[1], 11u);  // length of the 8-byte integer token
  EXPECT_EQ(I(1000), 0);
  Frames(1);  // emptied, and the task goes on in the same pass
  EXPECT_EQ(sys->msgFlag, 0);
  EXPECT_EQ(g_MsgCurrent->textCount, 0);
  EXPECT_EQ(I(1000), 1);
}

TEST_F(MsgGame, MissingLayerIsReported) {
  fx::Scene& s = Main();
  s.Cmd("msg", {{"layer", fx::Text("nowhere.1")}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  // With no layer selected before the failed path, the record keeps null and a quit is requested.
  EXPECT_TRUE(Reported(101250));
  EXPECT_EQ(g_MsgCurrent->layer, nullptr);
  EXPECT_EQ(g_RunFlags.quitRequested, 1);
}

// A path that is not found is reported and the old layer stays the message
// layer (only its mark is cleared).
TEST_F(MsgGame, MissingLayerKeepsTheOldOne) {
  fx::Scene& s = Main();
  MessageLayer(s, 64, 32);
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("msg", {{"layer", fx::Text("nowhere.1")}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  ASSERT_NE(Layer(), nullptr);
  EXPECT_EQ(g_MsgCurrent->layer, Layer());
  Frames(1);
  EXPECT_TRUE(Reported(101250));
  EXPECT_EQ(g_MsgCurrent->layer, Layer());
  EXPECT_EQ(Layer_Record(Layer())->messageLayer, 0);
}

// The closing marks come in a fixed order: click, new line, page, end.
TEST_F(MsgGame, CloseMarksInTheirOrder) {
  fx::Scene& s = Main();
  s.Cmd("msg", {{"mode", fx::Int(1)}, {"closenewline", fx::Int(1)}, {"closepage", fx::Int(1)},
                {"closeclick", fx::Int(1)}});
  Text(s, "a");
  End(s);
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  // Each close flag set to 1 adds its mark after the text, followed by the end mark.
  EXPECT_EQ(Ops(), "1CRPE");
  EXPECT_TRUE(errors.Empty());
}

// "%f" of doubles far past 64 characters prints every digit.
TEST_F(MsgGame, PrintsLongDoubles) {
  fx::Scene& s = Main();
  s.Cmd("msgprint", {{"value", fx::Dbl(1e300)}});
  s.Cmd("msgprint", {{"value", fx::Dbl(-1e60)}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  char big[400], neg[100];
  std::snprintf(big, sizeof big, "%f", 1e300);
  std::snprintf(neg, sizeof neg, "%f", -1e60);
  // Computed here, "%f" of 1e300 is 308 characters; the 100-byte buffer covers the 68 characters
  // of -1e60.
  ASSERT_EQ(std::strlen(big), 308u);
  EXPECT_EQ(RecText(), std::string(big) + neg);
  EXPECT_EQ(RecText().substr(RecText().size() - 10), "904.000000");
  EXPECT_TRUE(errors.Empty());
}

TEST_F(MsgGame, MessageLayerMarkFollowsTheSelection) {
  fx::Scene& s = Main();
  MessageLayer(s, 64, 32);
  s.Cmd("cg", {{"path", fx::Text("other")}, {"num", fx::Int(1)}, {"file", fx::Text("cg\\msg.png")}});
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("msg", {{"layer", fx::Text("other.1")}});
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("cgdel", {{"path", fx::Text("other")}, {"num", fx::Int(1)}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  // Frame 1 marks msg.1. Frame 2 selects other.1 and clears the mark on msg.1. Frame 3 deletes
  // other.1, and the record drops its pointer.
  EXPECT_EQ(g_MsgCurrent->layer, Layer());
  EXPECT_EQ(Layer_Record(Layer())->messageLayer, 1);
  Frames(1);
  EXPECT_EQ(Layer_Record(Layer())->messageLayer, 0);
  EXPECT_NE(g_MsgCurrent->layer, nullptr);
  Frames(1);  // the message layer is deleted: the record forgets it
  EXPECT_EQ(g_MsgCurrent->layer, nullptr);
}

}  // namespace
