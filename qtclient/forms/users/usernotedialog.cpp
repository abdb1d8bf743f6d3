/*
 * Keeps at most one note dialog per user open and moves the note between the editor and the store.
 * Each dialog takes a number from a counter, enters itself in a number-to-dialog table when built
 * and leaves it when destroyed. OpenUserNoteDialog ties that number to the user through a
 * user_note_dialog item, and the destructor removes that item. Saving stores the trimmed text as
 * the user's user_note, or drops the note when the text is empty.
 */
#include "qtclient/forms/users/usernotedialog.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Grows by one per dialog and is never reused in a run, so an item left by a closed dialog cannot
// name a later one.
quint64 g_nextNumber = 1;
QHash<quint64, QPointer<UserNoteDialog>>& OpenDialogs()
{
    // A QPointer entry turns null once its dialog is deleted, so value() on a closed dialog's
    // number yields null, as it does on an absent number.
    static QHash<quint64, QPointer<UserNoteDialog>> dialogs;
    return dialogs;
}

} // namespace

void RegisterUserNoteDialogType()
{
    DataStore& store = DataStore::Instance();
    if (store.FindType("user_note_dialog"))
        return;
    Type& dialogs = store.CreateType("user_note_dialog", TypeKind::Entity, true);
    store.GetType("user").Relate(dialogs, 0, 0);
}

QWidget* OpenUserNoteDialog(const QString& user)
{
    RegisterUserNoteDialogType();
    DataStore& store = DataStore::Instance();
    const Item userItem = store.GetType("user").GetItem(user);
    const Item open = userItem.Get("user_note_dialog");
    if (open) {
        // A live dialog is brought to the front. When the numbered dialog is gone, this falls
        // through, its stale item is removed and a new dialog is made.
        if (UserNoteDialog* dialog = OpenDialogs().value(open.toULongLong())) {
            dialog->raise();
            dialog->activateWindow();
            return dialog;
        }
        open.Remove();
    }
    auto* dialog = new UserNoteDialog(user);
    userItem.Relate(store.GetType("user_note_dialog").GetItem(ItemKey::FromInt64(qint64(dialog->registryNumber()))));
    return dialog;
}

UserNoteDialog::UserNoteDialog(const QString& user, QWidget* parent)
    : QDialog(parent), m_user(user), m_number(g_nextNumber++)
{
    OpenDialogs().insert(m_number, this);
    setObjectName(QStringLiteral("UserNoteDialog"));
    resize(400, 300);
    setWindowIcon(QIcon(QStringLiteral(":/icons/note_icon")));
    setWindowTitle(user);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("noteEdit"));
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* save = new QPushButton(tr("Save"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    auto* clear = new QPushButton(tr("Clear"), this);
    clear->setObjectName(QStringLiteral("clearButton"));
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &UserNoteDialog::OnSaveNote);
    connect(clear, &QPushButton::clicked, this, &UserNoteDialog::OnClearNote);

    const Item note = DataStore::Instance().GetType("user").GetItem(user).Get("user_note");
    // Plain text both ways: a note that looks like markup stays as typed.
    if (note)
        m_text->setPlainText(note.toQString());
}

UserNoteDialog::~UserNoteDialog()
{
    OpenDialogs().remove(m_number);
    // The table entry always goes, while the store item goes only if the type was declared.
    if (Type* dialogs = DataStore::Instance().FindType("user_note_dialog"))
        dialogs->FindItem(ItemKey::FromInt64(qint64(m_number))).Remove();
}

void UserNoteDialog::OnSaveNote()
{
    const QString text = m_text->toPlainText().trimmed();
    DataStore& store = DataStore::Instance();
    const Item user = store.GetType("user").GetItem(m_user);
    // The text itself is the key of the user_note item. Whitespace alone counts as empty and
    // removes the note.
    if (text.isEmpty())
        user.ClearRelated("user_note");
    else
        user.Relate(store.GetType("user_note").GetItem(text));
    // With WA_DeleteOnClose set, accept() deletes the dialog, and its destructor then removes the
    // table entry and the store item.
    accept();
}

void UserNoteDialog::OnClearNote()
{
    // Only the editor is emptied; the stored note changes on Save, which then removes it.
    m_text->clear();
}
