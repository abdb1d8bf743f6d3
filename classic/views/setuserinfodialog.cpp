/*
 * Edits the user's own description and picture in a dialog built in its constructor, which also
 * loads the current description through OnInitDialog. The picture field is read-only, and only
 * Select fills it, from a file dialog. OK goes through OnOK: a chosen picture is handed to the
 * user info manager first, and the description is stored only if the picture is not refused as too
 * large, so that refusal stores neither and keeps the window open.
 */
#include "classic/views/setuserinfodialog.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/social/userinfomanager.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSetUserInfoDialog::CSetUserInfoDialog(QWidget *parent)
    : QDialog(parent), m_picture(new QLineEdit(this)), m_description(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("setUserInfoDialog"));
    setWindowTitle(QStringLiteral("Set Personal Info"));
    // The dialog deletes itself when it closes, so its pointer must not be used past that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    auto *pictureBox = new QGroupBox(QStringLiteral("Picture file"), this);
    auto *pictureRow = new QHBoxLayout(pictureBox);
    m_picture->setObjectName(QStringLiteral("pictureFile"));
    m_picture->setReadOnly(true);
    pictureRow->addWidget(m_picture, 1);
    auto *select = new QPushButton(QStringLiteral("Select"), pictureBox);
    select->setObjectName(QStringLiteral("selectButton"));
    // Kept from becoming the default button, so Enter does not open the file dialog.
    select->setAutoDefault(false);
    connect(select, &QPushButton::clicked, this, [this] { OnSelect(); });
    pictureRow->addWidget(select);
    layout->addWidget(pictureBox);

    auto *descriptionBox = new QGroupBox(QStringLiteral("Personal Description"), this);
    auto *descriptionLayout = new QVBoxLayout(descriptionBox);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setTabChangesFocus(true);
    descriptionLayout->addWidget(m_description);
    layout->addWidget(descriptionBox, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    // Enter starts a new line of the description rather than pressing OK.
    ok->setAutoDefault(false);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(400, 320);
    OnInitDialog();
}

void CSetUserInfoDialog::OnInitDialog()
{
    UserInfoManager *infos = UserInfoManager::GetInstance();
    // With no user info manager the description starts empty.
    m_description->setPlainText(infos ? ui::Ui(infos->GetDescription()) : QString());
}

void CSetUserInfoDialog::OnSelect()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("pictureFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Image (*.bmp *.rle *.dib *.gif *.jpg *.wmf *.emf)"));
    // A cancelled dialog or an empty selection leaves the field, and so the picture to be sent,
    // unchanged.
    if (ui::ExecDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_picture->setText(dialog.selectedFiles().front());
}

bool CSetUserInfoDialog::OnOK()
{
    UserInfoManager *infos = UserInfoManager::GetInstance();
    if (!infos)
        return true;
    const QString path = m_picture->text();
    // No file chosen keeps the current picture; one that cannot be read
    // keeps it too.
    if (!path.isEmpty() && !infos->SetPicture(path.toStdString()) &&
        infos->GetLastPictureResult() == UserInfoManager::PictureTooLarge) {
        // It could never reach another user in one answer: nothing is
        // stored, and the user can choose a smaller one.
        ui::MsgOk(QStringLiteral("This picture is too large. Please choose a picture of at most %1 KB.")
                      .arg(UserInfoManager::kMaxPictureBytes / 1024),
                  this);
        return false;
    }
    infos->SetDescription(ui::Wire(m_description->toPlainText()));
    return true;
}

void CSetUserInfoDialog::accept()
{
    // A false OnOK skips QDialog::accept, so the dialog stays open and does not delete itself.
    if (OnOK())
        QDialog::accept();
}
