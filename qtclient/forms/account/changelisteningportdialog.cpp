/*
 * Edits the listening port. The dialog shows the current listening_port setting, checks the typed
 * value and stores it as new_listening_port, which is left for the next start to apply. The Change
 * handler refuses a value that is out of range or unchanged, shows a message and leaves the dialog
 * open. Only a stored value closes the dialog as accepted.
 */
#include "qtclient/forms/account/changelisteningportdialog.h"

#include "qtclient/store/globalsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ChangeListeningPortDialog::ChangeListeningPortDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangeListeningPortDialog"));
    resize(345, 77);
    setWindowTitle(tr("Change Listening Port"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label = new QLabel(tr("New port:"), this);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    portEdit = new QLineEdit(this);
    portEdit->setObjectName(QStringLiteral("portEdit"));
    portEdit->setMaxLength(5);
    // The first digit must be 1 to 9 and up to four more digits are optional, so the field holds 1
    // to 99999 with no leading zero; the range check below still has to catch values above
    // kMaxPort.
    portEdit->setInputMask(QStringLiteral("D9999"));
    horizontalLayout->addWidget(portEdit);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    changeButton = new QPushButton(tr("Change"), this);
    changeButton->setObjectName(QStringLiteral("changeButton"));
    horizontalLayout_2->addWidget(changeButton);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout_2->addWidget(cancelButton);
    verticalLayout->addLayout(horizontalLayout_2);

    portEdit->setText(GlobalSetting("listening_port"));
    connect(changeButton, &QPushButton::clicked, this, &ChangeListeningPortDialog::OnChangeClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChangeListeningPortDialog::OnCancelClicked);
}

void ChangeListeningPortDialog::OnChangeClicked()
{
    // Empty or non-numeric text converts to 0, which the range check refuses.
    const int port = portEdit->text().trimmed().toInt();
    // Worked: 65535 is refused here and 65534 passes.
    if (port < 1 || port > kMaxPort) {
        QMessageBox::information(this, tr("Invalid Port Number"),
                                 tr("Port number must be in the range of 1 to %1.").arg(kMaxPort), QMessageBox::Ok);
        return;
    }
    // Compared with the port in use, not with a pending new_listening_port, so typing the running
    // port is refused even when a different change is pending.
    if (port == GlobalSetting("listening_port").toInt()) {
        QMessageBox::information(this, tr("Port Number Not Changed"), tr("Port number has not been changed."),
                                 QMessageBox::Ok);
        return;
    }
    // Only the pending setting is written; listening_port stays as it is, so later checks keep
    // comparing against the running port.
    SetGlobalSetting("new_listening_port", port);
    QMessageBox::information(this, tr("Change to Listening Port Pending"),
                             tr("Changes to the listening port will take effect after a client restart."),
                             QMessageBox::Ok);
    // Accepted only after the value is stored.
    accept();
}

void ChangeListeningPortDialog::OnCancelClicked()
{
    reject();
}
