/*
 * After each resize, moves the caret to the end without selecting and scrolls it into view, so the
 * newest lines stay shown.
 */
#include "qtclient/uikit/textbrowser.h"

#include <QTextCursor>

TextBrowser::TextBrowser(QWidget* parent) : QTextBrowser(parent) {}

void TextBrowser::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    ensureCursorVisible();
}
