#pragma once

// The one boundary between the client's byte strings and the text that
// windows show: bytes are UTF-8 when they are valid UTF-8, otherwise
// Latin-1; typed text goes out as UTF-8.

#include <QString>

#include <string>

namespace ui {

QString Ui(const std::string &bytes);
std::string Wire(const QString &text);

} // namespace ui
