// Log pages are plain text: a line from the network must never be taken as
// markup, and the indentation blanks must survive.
#pragma once

#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

inline void AppendParagraph(QTextBrowser* page, const QString& line)
{
    QTextCursor cursor(page->document());
    cursor.movePosition(QTextCursor::End);
    if (!page->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
}
