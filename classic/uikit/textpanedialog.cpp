/*
 * Shows text in a read-only plain-text pane that fills the dialog less a 5-pixel margin on each
 * side, refitted on every resize.
 */
#include "classic/uikit/textpanedialog.h"

#include <QPlainTextEdit>
#include <QTextCursor>

CTextPaneDialog::CTextPaneDialog(const QString &text, QWidget *parent)
    : QDialog(parent), m_pane(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("textPaneDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Info"));
    m_pane->setObjectName(QStringLiteral("textPane"));
    m_pane->setReadOnly(true);
    m_pane->setPlainText(text);
    m_pane->moveCursor(QTextCursor::Start);
    resize(680, 460);
}

QString CTextPaneDialog::Text() const
{
    return m_pane->toPlainText();
}

void CTextPaneDialog::PlacePane()
{
    // At the default 680 by 460 the pane is 670 by 450; max holds each size at zero below 10
    // pixels.
    m_pane->setGeometry(5, 5, std::max(0, width() - 10), std::max(0, height() - 10));
}

void CTextPaneDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PlacePane();
}
