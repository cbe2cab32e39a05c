/*
 * Draws a one-row menu in the right panel and moves its highlight by key or mouse, with the
 * current menu, choice and marker flag held in p.ui. A menu must be opened before the choice is
 * moved, marked or given events, since those steps use the menu pointer unchecked.
 */
#include "ui/top_menu.h"

#include "base/input_event.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

constexpr auto LOW_LABEL = "    Low     "_cp;
constexpr auto MEDIUM_LABEL = "   Medium   "_cp;
constexpr auto HIGH_LABEL = "    High    "_cp;
const std::uint8_t* const LEVEL_LABELS[3] = {LOW_LABEL, MEDIUM_LABEL, HIGH_LABEL};
constexpr std::uint8_t LEVEL_COLUMNS[3] = {5, 23, 41};

void drawOption(Program& p, int option) {
    const TopMenu& menu = *p.ui.topMenu;
    const bool selected = option == p.ui.topMenuSelected;
    const std::uint8_t first = menu.columns[option];
    writeText(p, menu.labels[option], &RIGHT_PANEL, 1, first, selected ? menu.selectedAttr : menu.normalAttr,
              selected ? menu.selectedMono : menu.normalMono);
    // The markers replace the label's blank first and last cells, for Medium columns 23 and 23 +
    // 12 - 1 = 34. Redrawing the label therefore also erases them.
    if (selected && p.ui.topMenuMarked) {
        const std::uint8_t last = static_cast<std::uint8_t>(first + menu.width - 1);
        putChar(p, 0x10, RIGHT_PANEL, 1, first, 0xF4, 0xF0);
        putChar(p, 0x11, RIGHT_PANEL, 1, last, 0xF4, 0xF0);
    }
}

}  // namespace

const TopMenu LEVEL_MENU{LEVEL_LABELS, LEVEL_COLUMNS, 3, 12, TOP_MENU_SELECTED, TOP_MENU_NORMAL, 0x70, 0x07};
const TopMenu LOW_MEDIUM_MENU{LEVEL_LABELS, LEVEL_COLUMNS, 2, 12, 0xF1, TOP_MENU_NORMAL, 0xF0, 0x0F};

void openTopMenu(Program& p, const TopMenu& menu, int selected) {
    // Only the address is kept, so the menu must outlive its use as the current one.
    p.ui.topMenu = &menu;
    p.ui.topMenuSelected = static_cast<std::uint8_t>(selected);
    p.ui.topMenuMarked = false;
    drawTopMenu(p);
}

void drawTopMenu(Program& p) {
    static constexpr auto BLANK56 = "                                                        "_cp;
    writeText(p, BLANK56, nullptr, 1, 23, 0x17, 0x07);
    if (!p.ui.topMenu) return;
    for (int option = 0; option < p.ui.topMenu->count; ++option) drawOption(p, option);
}

void selectTopMenuOption(Program& p, int option) {
    const int old = p.ui.topMenuSelected;
    if (option == old) return;
    // Stored before drawing, because drawOption compares against it; otherwise the old option
    // would be drawn highlighted again.
    p.ui.topMenuSelected = static_cast<std::uint8_t>(option);
    drawOption(p, old);
    drawOption(p, option);
}

void markTopMenu(Program& p, bool on) {
    p.ui.topMenuMarked = on;
    drawOption(p, p.ui.topMenuSelected);
}

bool topMenuEvent(Program& p, const InputEvent& e) {
    const int count = p.ui.topMenu->count, selected = p.ui.topMenuSelected;
    int next = selected;
    bool run = false;
    if (e.isMouse()) {
        const MenuHit h = menuHitTest(p, e.col, e.row);
        // The index check rejects a hit on a third option when the menu has only two. A release
        // runs the current choice without changing it, so the caller reads topMenuSelected after a
        // true result.
        if (h.kind == MenuHit::TopMenu && h.index < count) {
            if (e.pressed()) next = h.index;
            if (e.released()) run = true;
        }
    } else if (e.scan() == SCAN_ENTER) {
        run = true;
    } else if (e.key == KEY_LEFT) {
        next = selected == 0 ? count - 1 : selected - 1;
    } else if (e.key == KEY_RIGHT) {
        next = selected == count - 1 ? 0 : selected + 1;
    }
    selectTopMenuOption(p, next);
    return run;
}

}  // namespace tpx
