/*
 * Builds the "No Save Folder" question: word-wrapped text over an OK and Cancel box tied to accept
 * and reject. The code only makes the window; what each answer leads to is up to whoever runs it
 * and reads its result.
 */
#include "classic/views/nosavefolderdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CNoSaveFolderSet::CNoSaveFolderSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("noSaveFolderDialog"));
    setWindowTitle(QStringLiteral("No Save Folder"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("You have not set a save folder set, would you like to go to your file "
                                           "sharing configuration now?"),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The object names let code find each button by name.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(340, 120);
}
