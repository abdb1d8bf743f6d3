/*
 * Builds the "Message all downloading users" window and sends its text through the queue manager.
 * Return or Enter in the text box accepts the window, with or without modifier keys. accept always
 * closes it, while OnOK sends only non-empty text and only when a queue manager exists.
 */
#include "classic/views/messagealldialog.h"

#include "classic/platform/uitext.h"
#include "classic/sharing/queuemanager.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMessageAllDownloadingUsersDialog::CMessageAllDownloadingUsersDialog(QWidget *parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("messageAllDialog"));
    setWindowTitle(QStringLiteral("Message all downloading users"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please enter message text, then press <Enter> or click Send"), this));
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->installEventFilter(this);
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *send = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("sendButton"));
    send->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, 200);
}

bool CMessageAllDownloadingUsersDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the text presses "&Send".
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        // The filter catches the key before the text box, so Return never adds a new line; pasted
        // text can still hold line breaks.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMessageAllDownloadingUsersDialog::OnOK()
{
    const std::string text = ui::Wire(m_text->toPlainText());
    // Only empty text is skipped; text made only of spaces is sent as it is.
    if (text.empty())
        return;
    // With no queue manager nothing is sent, and the window still closes.
    if (QueueManager *queue = QueueManager::GetInstance())
        queue->MessageDownloadingUsers(text);
}

void CMessageAllDownloadingUsersDialog::accept()
{
    OnOK();
    QDialog::accept();
}
