/*
 * Builds the tips window: a read-only text box filled once from a fixed list of paragraphs, and an
 * OK button. The text is set in the constructor and never changed afterwards. OK hides the dialog
 * rather than ending it, so the same object can be shown again with its text box as it was.
 */
#include "classic/views/tipsdialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Joins the paragraphs with a blank line between each pair, with no separator before the first or
// after the last. Ten paragraphs give nine "\r\n\r\n" separators.
QString CTipsDialog::TipsText()
{
    static const char *const paragraphs[] = {
        "Here is a list of tips that can make using your Marlpine client easier and more effective. You can always "
        "read this later by selecting \"Tips\" from the Help menu.",
        "* Not every user can be browsed or downloaded from: some cannot take connections from you. If a user does "
        "not answer, try another user who has the same file.",
        "* The average upload speed of each user shows in the chat room's user list and in the search results. If "
        "you have a fast line, prefer users who upload fast.",
        "* Put files that are hard to find on your wish list: you will be notified when a user who has a matching "
        "file is found. Remove the entry once you have found what you were looking for.",
        "* A saturated upload slows your downloads down. Use the \"Max U/L KBPS\" setting of the transfers window to "
        "keep some upload bandwidth free: for a 15 KBPS upload line, 8-12 is a good value.",
        "* Browsing a user's files (\"Browse Files\" on the user's name) lets you download whole folders at once. If "
        "browsing fails, there is no direct connection between you and that user.",
        "* You can set a picture and a description that other users see through Options->Personal Info.",
        "* The user list on the right can be hidden with the \"User List\" button on top.",
        "* Users who share files are treated better by other users. Share 'em if you have 'em.",
        "Have a great time!",
    };
    QString text;
    for (const char *paragraph : paragraphs) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n\r\n");
        // Each paragraph is UTF-8 text.
        text += QString::fromUtf8(paragraph);
    }
    return text;
}

CTipsDialog::CTipsDialog(QWidget *parent) : QDialog(parent), m_text(new QTextEdit(this))
{
    setObjectName(QStringLiteral("tipsDialog"));
    setWindowTitle(QStringLiteral("Marlpine Tips!"));
    m_text->setObjectName(QStringLiteral("tipsText"));
    m_text->setReadOnly(true);
    // The scroll bar shows even when the text would fit.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setPlainText(TipsText());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    // OK and the close box only hide the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &QWidget::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    // The starting size; the layout lets the text box take what the button row leaves.
    resize(440, 380);
}
