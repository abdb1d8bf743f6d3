/*
 * Holds the menu tables as data: the main window's six popups, whose top entries carry 0 as their
 * id and their items in the third field, and the tray icon's flat list. The Connection, Options,
 * View, Window and Help items use the values of CMainFrame's Command enum, and the {0, nullptr}
 * entries sit between groups.
 */
#include "classic/shell/menus.h"

namespace menus {

const std::vector<ui::MenuItem> &MainMenu()
{
    // Built once, on the first call, as a function-local static; every caller gets a reference to
    // the same table.
    static const std::vector<ui::MenuItem> menu = {
        {0,
         "&Connection",
         {{32786, "&Connect", {}},
          {32787, "&Disconnect", {}},
          {0, nullptr, {}},
          {32789, "&Login as...", {}},
          {0, nullptr, {}},
          {57665, "&Exit", {}}}},
        {0,
         "&Options",
         {{32839, "&General Options", {}},
          {32780, "&File Sharing Configuration", {}},
          {32826, "&Personal Info", {}},
          {0, nullptr, {}},
          {32819, "&Ignore List", {}},
          {32820, "&Download Ban List", {}},
          {32832, "&Wish List", {}},
          {32854, "&Autojoin List", {}},
          {0, nullptr, {}},
          {32860, "Check &Privileges Status", {}}}},
        {0,
         "&View",
         {{32774, "View &User List", {}},
          {32845, "View &Room List", {}},
          {32843, "View &Web", {}},
          {32844, "View &Diagnostics Info", {}},
          {32861, "View &Searches", {}}}},
        // A room window's own commands; the frame greys them while another
        // window is the active one.
        {0, "&Chatroom", {{32784, "&Search Files", {}}, {32829, "Toggle Room &Autojoin", {}}}},
        {0, "&Window", {{57650, "&Cascade", {}}, {57651, "&Tile", {}}}},
        {0,
         "&Help",
         {{32838, "&FAQ", {}}, {32841, "&Marlpine Tips", {}}, {0, nullptr, {}}, {32790, "&About MarlPine", {}}}},
    };
    return menu;
}

const std::vector<ui::MenuItem> &TrayMenu()
{
    // The first entry with a command is the one CSystemTray::Create sets in bold and sends on a
    // double click.
    static const std::vector<ui::MenuItem> menu = {
        {32793, "&Open MarlPine", {}},
        {0, nullptr, {}},
        {32794, "&Connect", {}},
        {32795, "&Disconnect", {}},
        {0, nullptr, {}},
        {32796, "&About MarlPine", {}},
        {0, nullptr, {}},
        {57665, "&Exit", {}},
    };
    return menu;
}

} // namespace menus
