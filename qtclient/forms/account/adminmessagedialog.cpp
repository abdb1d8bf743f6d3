/*
 * Builds a read-only dialog showing one administrator message from the server, next to a "Sent"
 * field. That field holds the local time at which the dialog was built. All of the work is done in
 * the constructor: first the layout, then the text and the time.
 */
#include "qtclient/forms/account/adminmessagedialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTextEdit>
#include <QVBoxLayout>

AdminMessageDialog::AdminMessageDialog(const QString& message, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdminMessageDialog"));
    resize(337, 166);
    setWindowIcon(QIcon(QStringLiteral(":/icons/online_icon")));
    setWindowTitle(tr("MarlpineQt Admin Message"));

    auto* verticalLayout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addStretch();
    auto* label = new QLabel(tr("Sent"), this);
    top->addWidget(label);
    timeEdit = new QLineEdit(this);
    timeEdit->setObjectName(QStringLiteral("timeEdit"));
    timeEdit->setReadOnly(true);
    timeEdit->setMaximumWidth(150);
    timeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(timeEdit);
    verticalLayout->addLayout(top);
    textEdit = new QTextEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    textEdit->setFocusPolicy(Qt::NoFocus);
    verticalLayout->addWidget(textEdit);

    // Deleted when closed, so whoever shows it need not keep the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // The server's own text: mark-up from it is shown formatted, as the
    // administrators write it.
    textEdit->setText(message);
    // The C locale keeps the month and am/pm names in English whatever the user's locale:
    // abbreviated month, day, then 12-hour time with seconds.
    timeEdit->setText(QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MMM d h:mm:ss ap")));
}
