/*
 * Edits one user's note in a self-deleting dialog, reading and storing it through the note manager
 * when one exists. Two flags keep the Apply button honest: m_settingText hides text the code sets
 * from OnTextChanged, and m_applying makes OnNoteChanged ignore the event from this dialog's own
 * store. Only typing enables Apply.
 */
#include "classic/views/usernotesdialog.h"

#include "classic/platform/uitext.h"
#include "classic/social/usernotemanager.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

CUserNotesDialog::CUserNotesDialog(const std::string &user, QWidget *parent) : QDialog(parent), m_user(user)
{
    setObjectName(QStringLiteral("CUserNotesDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("User Notes"));
    auto *layout = new QGridLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("noteText"));
    layout->addWidget(m_text, 0, 0, 1, 4);
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    layout->setColumnStretch(0, 1);
    layout->addWidget(m_apply, 1, 1);
    layout->addWidget(ok, 1, 2);
    layout->addWidget(cancel, 1, 3);
    resize(470, 250);
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
    OnInitDialog();
}

CUserNotesDialog::~CUserNotesDialog() = default;

void CUserNotesDialog::OnInitDialog()
{
    m_apply->setEnabled(false);
    setWindowTitle(QStringLiteral("Notes for user %1").arg(ui::Ui(m_user)));
    UserNoteManager *notes = UserNoteManager::GetInstance();
    // With no note manager the text starts empty and nothing is connected; OnApply then stores
    // nothing.
    SetText(notes ? notes->GetNote(m_user) : std::string());
    if (notes)
        notes->NoteChanged.Connect(this, &CUserNotesDialog::OnNoteChanged, m_user);
}

void CUserNotesDialog::SetText(const std::string &note)
{
    // setPlainText emits textChanged at once, so without this flag, opening the dialog on a stored
    // note would already enable Apply.
    m_settingText = true;
    m_text->setPlainText(ui::Ui(note));
    m_text->moveCursor(QTextCursor::End);
    m_settingText = false;
}

void CUserNotesDialog::OnTextChanged()
{
    if (!m_settingText)
        m_apply->setEnabled(true);
}

void CUserNotesDialog::OnApply()
{
    const std::string text = ui::Wire(m_text->toPlainText());
    // While SetNote runs, a note event it raises would reset the text and the cursor; the flag
    // makes OnNoteChanged skip that event.
    m_applying = true;
    if (UserNoteManager *notes = UserNoteManager::GetInstance())
        notes->SetNote(m_user, text);
    m_applying = false;
    m_apply->setEnabled(false);
}

void CUserNotesDialog::OnNoteChanged(std::string note)
{
    if (m_applying)
        return;
    SetText(note);
    // The shown text now equals the stored note, so any unapplied typing is lost and there is
    // nothing left to apply.
    m_apply->setEnabled(false);
}

void CUserNotesDialog::accept()
{
    // OK stores the text before closing, even when Apply is disabled and nothing changed.
    OnApply();
    QDialog::accept();
}
