// The terminal's full screen, written with the control strings of the
// terminal's own description (terminfo): each frame is composed in one buffer
// and goes out in one write. The terminal's state (cursor place, colours,
// attributes) is tracked across frames, so a frame that changes one digit is a
// cursor move, at most a colour change, and the digit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tpx {

class TerminalScreen {
public:
    // Reads the description of TERM for the terminal on fd; false (and
    // nothing changed) when there is none or it cannot address its cursor.
    bool open(int fd);
    void close();

    // What the description says.
    int colourCount() const { return colours_; }
    int pairCount() const { return pairs_; }
    bool hasColours() const;
    bool canChangeColours() const { return ccc_ && !initc_.empty(); }
    // A string capability (empty when the terminal lacks it), padding removed.
    std::string capability(const char* name) const;
    // A parameterised string with one parameter.
    static std::string format(const std::string& cap, int p1);
    // Ss or nothing.
    const std::string& cursorStyleCapability() const { return ss_; }

    // The terminal's size now (rows and columns of the text area).
    void setSize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Full screen on (the alternate screen, keypad in application mode, no
    // auto margins, the cursor hidden, all blank) and off (everything as the
    // description's reset strings leave it; the normal screen back).
    void enterFullScreen();
    void leaveFullScreen();
    // Everything blank in the terminal's default colours; the cursor and the
    // colours unknown.
    void blank();
    // Moves the cursor, unless it is there already.
    void moveTo(int row, int col);
    // The colours and attributes for the next text: colour numbers of the
    // terminal (-1: none, a terminal without colours).
    struct Look {
        int fg = -1, bg = -1;
        bool bold = false, blink = false, reverse = false, underline = false;
        bool operator==(const Look&) const = default;
    };
    void setLook(const Look& look);
    // One cell's glyph (1-4 bytes of UTF-8 or ASCII); `single` false when the
    // terminal's width for it is not one cell, so the cursor's place after it
    // is not known.
    void put(const char* glyph, std::size_t n, bool single = true);
    // 0 hidden, 1 normal, 2 very visible.
    void cursorVisibility(int level);
    // Redefines terminal colour n (0-15) from 6-bit components (initc).
    void defineColour(int n, int r, int g, int b);
    void ringBell();
    // Raw bytes (other sequences of the program's own).
    void append(const std::string& s) { out_ += s; }
    void append(const char* s) { out_ += s; }
    // The frame so far, in one write; nothing is sent when nothing is owed.
    void flush();
    // The frame so far, taken instead of written.
    std::string take() {
        std::string s;
        s.swap(out_);
        return s;
    }

private:
    std::string fetch(const char* name) const;
    const std::string& cup(int row, int col);
    const std::string& colour(bool fg, int n);

    bool open_ = false;
    void* term_ = nullptr;  // the description (TERMINAL*)
    int colours_ = -1, pairs_ = -1;
    bool ccc_ = false, am_ = false, xenl_ = false;
    std::string smcup_, rmcup_, smkx_, rmkx_, smm_, civis_, cnorm_, cvvis_, clear_, el_, sgr0_, bold_, blink_, rev_,
        smul_, setaf_, setab_, setf_, setb_, op_, cupCap_, initc_, oc_, csr_, rmam_, smam_, bel_, flash_, ss_;

    int rows_ = 25, cols_ = 80;
    std::string out_;
    // Where the terminal's cursor is after our output (-1: not known) and
    // the look it writes with.
    int curRow_ = -1, curCol_ = -1;
    Look look_;
    bool lookKnown_ = false;
    int visibility_ = -1;
    // Cursor moves and colour changes, formatted once.
    std::array<std::string, 25 * 80> cupCache_;
    std::array<std::string, 256> fgCache_, bgCache_;
    std::string cupOutside_;  // a move beyond the picture (the last row at the end)
};

}  // namespace tpx
