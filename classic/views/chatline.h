#pragma once

// How a chat window colours one line: the whole line in its colour, except
// the first mention of this user's own name after the line's own prefix.

#include "classic/uikit/textctrl.h"

#include <cstdint>
#include <list>
#include <string>

class QEvent;
class QLineEdit;
class QObject;

class ChatLine {
public:
    // The ranges for a line (already ending in its line feed). The search
    // for the name (ASCII case folded) starts at the name's length + 2,
    // which passes over "[name" and "* name" at the head of own lines.
    static std::list<ColorRange> Ranges(const std::string &line, const std::string &ownName, uint32_t colour,
                                        uint32_t nameColour);
    // "/me " as the first four bytes.
    static bool IsAction(const std::string &text) { return text.compare(0, 4, "/me ") == 0; }
    // Return or Enter pressed in the window's input line: what sends it.
    static bool IsSendKey(const QObject *watched, const QLineEdit *input, const QEvent *event);
    // The input line's text as sent, the line cleared; empty (and the line
    // left as it is) when there is nothing to send.
    static std::string TakeInput(QLineEdit *input);
};
