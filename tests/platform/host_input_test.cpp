// The terminal input decoder: raw bytes to BIOS key codes, make codes and
// mouse reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_input.h"
#include "platform/host/host_terminal.h"
#include "platform/sim/sim_backend.h"

namespace tpx {
namespace {

// The sink the decoder calls for each finished input; it keeps them in order of arrival.
struct Decoded {
    std::vector<HostInput> inputs;
    void operator()(const HostInput& in) { inputs.push_back(in); }
};

// Passes the length explicitly and does not flush, so an unfinished sequence stays in the decoder
// for the next call.
void feed(InputDecoder& d, Decoded& out, const std::string& bytes) {
    d.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

// Every byte at once, then the escape delay passes.
std::vector<HostInput> decode(const std::string& bytes) {
    InputDecoder d;
    Decoded out;
    feed(d, out, bytes);
    // Without this a lone Esc would stay pending, since more bytes could still turn it into a
    // sequence.
    d.flush(out);
    return out.inputs;
}

HostInput key(std::uint16_t code, std::uint8_t scan) { return HostInput::key(code, scan); }
// Takes the make code from the high byte, so 1E61h gives 1Eh. Keys whose code differs from their
// make code, such as Alt-1 with 7800h and 02h, need the form with two arguments.
HostInput key(std::uint16_t code) { return HostInput::key(code, static_cast<std::uint8_t>(code >> 8)); }
HostInput printScreen() { return HostInput{HostInput::PrintScreen, 0, 0x37, {}}; }
// Column and row count from zero; in the button mask 1 is left and 2 is right.
HostInput mouse(int col, int row, std::uint16_t buttons) {
    HostInput in;
    in.kind = HostInput::Mouse;
    in.mouse = MouseReport{col, row, buttons};
    return in;
}

// Inputs are compared as text so that a failed check shows readable codes. An empty list becomes
// "nothing", which also lets the cases that expect no input be compared.
std::string describe(const std::vector<HostInput>& v) {
    std::string s;
    char buf[64];
    for (const HostInput& in : v) {
        if (in.kind == HostInput::Mouse)
            std::snprintf(buf, sizeof buf, "mouse(%d,%d,%u) ", in.mouse.col, in.mouse.row, in.mouse.buttons);
        else if (in.kind == HostInput::PrintScreen)
            std::snprintf(buf, sizeof buf, "printscreen ");
        else
            std::snprintf(buf, sizeof buf, "%04X/%02X ", in.code, in.scancode);
        s += buf;
    }
    return s.empty() ? "nothing" : s;
}

// Builds an X10 report: the button byte is offset by 32 and the zero-based coordinates by 33.
// Button 3 is a release and adding 32 marks motion, so 35 is motion with no button down.
std::string x10(int button, int col, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + col) +
           static_cast<char>(33 + row);
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<HostInput> expected;
};

TEST(HostInput, DecodesTerminalBytesIntoBiosKeysAndMouseReports) {
    // SGR coordinates count from one, so 9;19 is expected as column 8, row 18. A modifier
    // parameter is one more than its bits: 2 is Shift, 3 Alt, 5 Ctrl. An empty expectation means
    // that the bytes are swallowed without producing input.
    const std::vector<Case> cases = {
        // Characters and control keys.
        {"a", "a", {key(0x1E61)}},
        {"A", "A", {key(0x1E41)}},
        {"digit and shifted digit", "1!", {key(0x0231), key(0x0221)}},
        {"space", " ", {key(0x3920)}},
        {"Enter", "\r", {key(0x1C0D)}},
        {"Tab and Shift-Tab", "\t\x1b[Z", {key(0x0F09), key(0x0F00)}},
        {"Backspace is 7Fh", "\x7f", {key(0x0E08)}},
        {"Ctrl-H is a character", "\x08", {key(0x2308)}},
        {"Ctrl-C, Ctrl-Z, Ctrl-\\ are keys", "\x03\x1a\x1c", {key(0x2E03), key(0x2C1A), key(0x2B1C)}},
        {"Esc alone after the delay", "\x1b", {key(0x011B)}},
        {"two Esc", "\x1b\x1b", {key(0x011B), key(0x011B)}},
        // Alt.
        {"Alt-x", "\x1bx", {key(0x2D00, 0x2D)}},
        {"Alt-X", "\x1bX", {key(0x2D00, 0x2D)}},
        {"Alt-1: its own code, the digit's make code", "\x1b" "1", {key(0x7800, 0x02)}},
        {"Meta with the high bit", "\xe1", {key(0x1E00, 0x1E)}},
        // Cursor keys, both forms, and with Ctrl.
        {"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {key(0x4800), key(0x5000), key(0x4B00), key(0x4D00)}},
        {"arrows SS3", "\x1bOA\x1bOB\x1bOD\x1bOC", {key(0x4800), key(0x5000), key(0x4B00), key(0x4D00)}},
        {"Home End", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~",
         {key(0x4700), key(0x4F00), key(0x4700), key(0x4F00), key(0x4700), key(0x4F00)}},
        {"Home End of rxvt-style terminals", "\x1b[7~\x1b[8~", {key(0x4700), key(0x4F00)}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key(0x5200), key(0x5300), key(0x4900), key(0x5100)}},
        {"Ctrl-Left Ctrl-Right Ctrl-PgUp", "\x1b[1;5D\x1b[1;5C\x1b[5;5~",
         {key(0x7300, 0x4B), key(0x7400, 0x4D), key(0x8400, 0x49)}},
        {"Shift-Up is Up", "\x1b[1;2A", {key(0x4800)}},
        {"Alt-Up: only the enhanced functions", "\x1b[1;3A", {}},
        // Function keys.
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key(0x3B00), key(0x3C00), key(0x3D00), key(0x3E00)}},
        {"F1-F5 CSI", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
         {key(0x3B00), key(0x3C00), key(0x3D00), key(0x3E00), key(0x3F00)}},
        {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {key(0x4000), key(0x4100), key(0x4200), key(0x4300), key(0x4400)}},
        {"Linux console F1", "\x1b[[A", {key(0x3B00)}},
        {"Shift-F1 Ctrl-F5 Alt-F10", "\x1b[1;2P\x1b[15;5~\x1b[21;3~",
         {key(0x5400, 0x3B), key(0x6200, 0x3F), key(0x7100, 0x44)}},
        {"F11: not a key of function 00h", "\x1b[23~", {}},
        // The keypad in application mode.
        {"keypad 1 and 2", "\x1bOq\x1bOr", {key(0x4F31), key(0x5032)}},
        {"keypad 0 . Enter + - * /", "\x1bOp\x1bOn\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo",
         {key(0x5230), key(0x532E), key(0x1C0D), key(0x4E2B), key(0x4A2D), key(0x372A), key(0x352F)}},
        // Keys with substitutes.
        {"Ctrl-Backspace, modified-key report", "\x1b[27;5;127~", {key(0x0E7F)}},
        {"Ctrl-Backspace, CSI u", "\x1b[127;5u", {key(0x0E7F)}},
        {"Ctrl-Backspace, Alt-Backspace substitute", "\x1b\x7f", {key(0x0E7F)}},
        {"Ctrl-letter by modified-key report", "\x1b[27;5;97~", {key(0x1E01)}},
        {"Print Screen key report", "\x1b[57361u", {printScreen()}},
        {"Print Screen substitute F12", "\x1b[24~", {printScreen()}},
        // Other characters.
        {"e acute is 82h", "\xc3\xa9", {key(0x0082, 0)}},
        {"a glyph of the control range", "\xe2\x96\xba", {key(0x0010, 0)}},
        {"no code page 437 glyph: dropped", "\xe2\x82\xac", {}},
        {"answers to queries are not keys", "\x1b[?1;2cq", {key(0x1071)}},
        // Mouse.
        {"X10 press, motion, release", x10(0, 8, 18) + x10(32, 9, 18) + x10(3, 9, 18),
         {mouse(8, 18, 1), mouse(9, 18, 1), mouse(9, 18, 0)}},
        {"X10 motion without buttons", x10(35, 40, 10), {mouse(40, 10, 0)}},
        {"SGR press and release, not merged", "\x1b[<0;9;19M\x1b[<0;9;19m", {mouse(8, 18, 1), mouse(8, 18, 0)}},
        {"SGR right button", "\x1b[<2;1;1M\x1b[<2;1;1m", {mouse(0, 0, 2), mouse(0, 0, 0)}},
        {"SGR motion", "\x1b[<35;40;10M", {mouse(39, 9, 0)}},
        {"SGR drag", "\x1b[<0;5;5M\x1b[<32;6;5M", {mouse(4, 4, 1), mouse(5, 4, 1)}},
        {"SGR beyond the page: clamped", "\x1b[<35;200;60M", {mouse(79, 24, 0)}},
        {"wheel: nothing", "\x1b[<64;1;1M", {}},
    };
    for (const Case& c : cases) {
        // Each case gets a new decoder, so leftovers of one cannot affect the next.
        std::vector<HostInput> got = decode(c.bytes);
        EXPECT_EQ(describe(got), describe(c.expected)) << c.what;
    }
}

TEST(HostInput, WaitsForTheRestOfASequenceUntilTheDelay) {
    InputDecoder d;
    Decoded out;
    // A sequence split across reads is one key.
    feed(d, out, "\x1b");
    feed(d, out, "[");
    // Esc and the bracket have been taken in but could still become many keys, so the decoder
    // reports that it is waiting.
    EXPECT_TRUE(d.pending());
    feed(d, out, "A");
    EXPECT_EQ(describe(out.inputs), describe({key(0x4800)}));
    EXPECT_FALSE(d.pending());

    // Esc, the delay, then a letter: Esc and the letter, not Alt.
    out.inputs.clear();
    feed(d, out, "\x1b");
    // Nothing may come out yet: the Esc could be the start of a sequence or an Alt key.
    EXPECT_TRUE(out.inputs.empty());
    d.flush(out);
    feed(d, out, "x");
    // The flush has settled the Esc, so x keeps its character, 2D78h, where Alt-x would give
    // 2D00h.
    EXPECT_EQ(describe(out.inputs), describe({key(0x011B), key(0x2D78)}));

    // UTF-8 split across reads.
    out.inputs.clear();
    feed(d, out, "\xc3");
    EXPECT_TRUE(out.inputs.empty());
    feed(d, out, "\xa9");
    EXPECT_EQ(describe(out.inputs), describe({key(0x0082, 0)}));

    // An X10 report whose coordinate bytes come late.
    out.inputs.clear();
    feed(d, out, "\x1b[M ");
    // The space before was button 0. '+' is 43 and '3' is 51, and less 33 they give column 10 and
    // row 18.
    feed(d, out, "+3");
    EXPECT_EQ(describe(out.inputs), describe({mouse(10, 18, 1)}));

    // An unfinished CSI at the delay is Esc and then its characters.
    out.inputs.clear();
    feed(d, out, "\x1b[");
    d.flush(out);
    // 1A5Bh is the bracket as an ordinary key, with make code 1Ah.
    EXPECT_EQ(describe(out.inputs), describe({key(0x011B), key(0x1A5B)}));
}

TEST(HostInput, RunawaySequencesAreDroppedAndDecodingGoesOn) {
    InputDecoder d;
    Decoded out;
    std::string junk = "\x1b[";
    // A hundred digits and no final byte: a sequence that would otherwise go on collecting.
    junk += std::string(100, '1');
    feed(d, out, junk);
    feed(d, out, "a");
    ASSERT_FALSE(out.inputs.empty());
    // Only the last input is checked, so the test leaves open what the junk itself yields; the
    // letter after it must come through as a plain key.
    EXPECT_EQ(describe({out.inputs.back()}), describe({key(0x1E61)}));
    EXPECT_FALSE(d.pending());
}

TEST(HostInput, AFloodIsBoundedInTheHostAndInTheMachine) {
    // A paste of 100,000 keys: the pending queue keeps the first ones, in
    // order, and refuses the rest (the terminal drops them with a beep).
    PendingInput pending;
    std::size_t kept = 0;
    // The low byte numbers the keys, so the checks below can tell the first ones from later ones.
    // push returns whether the key was accepted.
    for (int i = 0; i < 100000; ++i) kept += pending.push(key(static_cast<std::uint16_t>(0x1E00 | (i & 0xFF)))) ? 1 : 0;
    EXPECT_EQ(kept, PendingInput::CAPACITY);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pending.front(), key(static_cast<std::uint16_t>(0x1E00 | i)));
        pending.pop();
    }
    // Three keys were taken out, so exactly three fit before the queue refuses again.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pending.push(key(0x1C0D)));  // room again as the machine takes some
    EXPECT_FALSE(pending.push(key(0x1C0D)));
    EXPECT_EQ(pending.size(), PendingInput::CAPACITY);

    // The machine holds a bounded number of events not yet dispatched; once
    // it has run them, it takes input again.
    Simulation sim;
    Machine& m = *sim.machine;
    const Nanos t = Simulation::seconds(1);
    std::size_t posted = 0;
    for (int i = 0; i < 10000; ++i) posted += postInput(m, key(0x2D78), t) ? 1 : 0;
    // A key needs room for two events, so half as many keys as the limit fill the machine.
    EXPECT_EQ(posted, MAX_MACHINE_INPUT / 2);  // a make and a break code each
    EXPECT_EQ(m.pendingInput(), MAX_MACHINE_INPUT);
    // A mouse report is refused too: the bound covers events of both kinds.
    EXPECT_FALSE(postInput(m, mouse(1, 1, 0), t));
    {
        // Dispatching is done with the interrupt lock held; the block ends the hold before the
        // next post.
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        // The break codes fall due KEY_HOLD after the make codes at t, so running to this time
        // empties the queue. Stopping at t would leave them pending.
        m.dispatchUntil(t + Machine::KEY_HOLD);
    }
    EXPECT_EQ(m.pendingInput(), 0u);
    EXPECT_TRUE(postInput(m, mouse(1, 1, 0), t + Machine::KEY_HOLD));
}

}  // namespace
}  // namespace tpx
