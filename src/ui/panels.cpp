/*
 * Fixes the screen layout and turns mouse cells into menu choices. menuHitTest works on absolute
 * cells and reads the selected item, since the top bar differs from screen to screen; leavesScreen
 * builds on it to decide when a function screen ends.
 */
#include "ui/panels.h"

#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"

namespace tpx {

const TextWindow FULL_SCREEN{nullptr, 0, 0, 24, 79, 0x07, 0x07, BLANK_FRAME};
const TextWindow LEFT_PANEL{nullptr, 0, 0, 24, 20, 0x71, 0x71, SINGLE_FRAME};
const TextWindow RIGHT_PANEL{nullptr, 0, 22, 24, 79, 0x17, 0x1F, DOUBLE_FRAME};
const TextWindow WORK_AREA{nullptr, 2, 22, 24, 79, 0x17, 0x1F, DOUBLE_FRAME};

MenuHit menuHitTest(const Program& p, int col, int row) {
    MenuHit h;
    if (row == 1 && col >= 21) {
        int c = col - 22;
        int item = p.shell.selectedItem;
        if (item == MENU_TIME || item == MENU_DATES) return h;
        if (item == MENU_GAME_SPLIT) {
            if (c >= 11 && c <= 23) h = {MenuHit::TopMenu, 0};
            else if (c >= 34 && c <= 46) h = {MenuHit::TopMenu, 1};
            return h;
        }
        if (c >= 5 && c <= 16) h = {MenuHit::TopMenu, 0};
        else if (c >= 23 && c <= 34) h = {MenuHit::TopMenu, 1};
        else if (c >= 41 && c <= 52) h = {MenuHit::TopMenu, 2};
        return h;
    }
    // Entries stand on the even rows: row 4 is index 0 and row 20 is index 8, MENU_QUIT; MENU_HELP
    // is never returned.
    if (col >= 3 && col <= 16 && row >= 4 && row <= 20 && row % 2 == 0) h = {MenuHit::LeftMenu, (row - 4) / 2};
    return h;
}

bool leavesScreen(const Program& p, const InputEvent& e, int ownItem) {
    if (e.isMouse()) {
        if (!e.pressed()) return false;
        MenuHit h = menuHitTest(p, e.col, e.row);
        // A press on a top menu or on the screen's own entry keeps it open.
        return h.kind == MenuHit::LeftMenu && h.index != ownItem;
    }
    return e.scan() == SCAN_ESC || e.scan() == SCAN_UP || e.scan() == SCAN_DOWN;
}

void drawTitleLine(Program& p) {
    static constexpr auto BLANK56 = "                                                        "_cp;
    static constexpr auto TITLE = "Computer Chronograph"_cp;
    // Blanks columns 23 to 78 first, so a menu bar drawn there leaves nothing behind the title.
    writeText(p, BLANK56, nullptr, 1, 23, 0x17, 0x07);
    writeText(p, TITLE, nullptr, 1, 24, 0x1F, 0x0F);
}

void redrawStatusLine(Program& p) {
    if (p.ui.redrawStatusLine) p.ui.redrawStatusLine(p);
}

void clearWorkArea(Program& p) { scrollInterior(p, WORK_AREA, 0x0600); }

}  // namespace tpx
