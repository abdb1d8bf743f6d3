#pragma once

// The menu tables of the main window (with the room windows' "&Chatroom"
// popup) and the tray icon.

#include "classic/platform/menutable.h"

#include <vector>

namespace menus {

const std::vector<ui::MenuItem> &MainMenu(); // 103
const std::vector<ui::MenuItem> &TrayMenu(); // 189

} // namespace menus
