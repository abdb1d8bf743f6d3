/*
 * Lists the store's filter_word items and shows the chat lines that ChatFilter withheld. The word
 * list follows the store rather than the buttons. Add and Remove change only the filter_word type,
 * and the itemAdded and itemRemoved handlers registered in the constructor then add or delete the
 * rows. Withheld lines arrive through the ChatFiltered signal. Each is escaped and linkified, then
 * appended through a ChatHistory that writes into the text browser.
 */
#include "qtclient/forms/chat/filterwordsdialog.h"

#include "qtclient/app/chatfilter.h"
#include "qtclient/forms/chat/chathistory.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/type.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>

FilterWordsDialog* FilterWordsDialog::s_instance = nullptr;

FilterWordsDialog::FilterWordsDialog(QWidget* parent) : QDialog(parent)
{
    // The dialog made last; the destructor clears it only while it still names this one.
    s_instance = this;
    setObjectName(QStringLiteral("FilterWordsDialog"));
    setWindowTitle(tr("Chat Filter Words"));
    resize(729, 373);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Filtered Messages"), this), 0, 0);
    auto* wordsLabel = new QLabel(tr("Filter Words"), this);
    wordsLabel->setMaximumWidth(200);
    grid->addWidget(wordsLabel, 0, 1);
    m_filtered = new QTextBrowser(this);
    m_filtered->setObjectName(QStringLiteral("filteredView"));
    // A click on a link must not replace the collected lines with the page.
    m_filtered->setOpenLinks(false);
    // A clicked link opens with the desktop's default handler for that address.
    connect(m_filtered, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    grid->addWidget(m_filtered, 1, 0, 3, 1);
    // Filtered lines are appended through this history object, not written into the browser
    // directly.
    m_history = std::make_unique<ChatHistory>(m_filtered);
    m_words = new QListWidget(this);
    m_words->setObjectName(QStringLiteral("wordList"));
    m_words->setMaximumWidth(200);
    m_words->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(m_words, 1, 1, 2, 1);
    m_remove = new QPushButton(tr("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    grid->addWidget(m_remove, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("wordEdit"));
    m_edit->setMaximumWidth(200);
    grid->addWidget(m_edit, 3, 1);
    m_add = new QPushButton(tr("Add"), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    // Neither button becomes the dialog's default, so Enter in the word edit does not press Add or
    // Remove by itself.
    m_add->setAutoDefault(false);
    m_remove->setAutoDefault(false);
    grid->addWidget(m_add, 3, 2);

    Type& words = DataStore::Instance()["filter_word"];
    // The rows for existing words come before the handlers are registered, so each word gets one
    // row here, and words added later get theirs from the handler.
    for (const Item& word : words.AllItems())
        AddWordRow(word);
    words.itemAddedHandlers.Insert(new EventHandler<FilterWordsDialog, Item>(this, &FilterWordsDialog::AddWordRow));
    words.itemRemovedHandlers.Insert(
        new EventHandler<FilterWordsDialog, Item>(this, &FilterWordsDialog::RemoveWordRow));
    connect(m_add, &QPushButton::clicked, this, &FilterWordsDialog::OnAddClicked);
    connect(m_remove, &QPushButton::clicked, this, &FilterWordsDialog::OnRemoveClicked);
    // Connected at construction, so withheld lines are collected while the dialog is hidden.
    connect(ChatFilter::Instance(), &ChatFilter::ChatFiltered, this, &FilterWordsDialog::OnChatFiltered);
}

FilterWordsDialog::~FilterWordsDialog()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void FilterWordsDialog::AddWordRow(const Item& word)
{
    m_words->addItem(word.toQString());
    // The whole list is sorted again after each added row.
    m_words->sortItems(Qt::AscendingOrder);
}

void FilterWordsDialog::RemoveWordRow(const Item& word)
{
    // Only the first exact, case-sensitive match is deleted; deleting a QListWidgetItem takes it
    // out of the list.
    const QList<QListWidgetItem*> rows =
        m_words->findItems(word.toQString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!rows.isEmpty())
        delete rows.first();
}

void FilterWordsDialog::OnAddClicked()
{
    // Words are stored trimmed and in lower case: " Spam " becomes "spam". A word already in the
    // store is not created again, and the edit is cleared in both cases.
    const QString word = m_edit->text().trimmed().toLower();
    if (word.isEmpty())
        return;
    Type& words = DataStore::Instance()["filter_word"];
    if (words.FindItem(word).IsNull())
        words.CreateItem(word);
    m_edit->clear();
}

void FilterWordsDialog::OnRemoveClicked()
{
    // The texts are copied first. Each Remove fires RemoveWordRow, which deletes the matching row,
    // so the row pointers in the selection would no longer be valid.
    const QList<QListWidgetItem*> rows = m_words->selectedItems();
    QStringList texts;
    for (QListWidgetItem* row : rows)
        texts.append(row->text());
    Type& words = DataStore::Instance()["filter_word"];
    for (const QString& text : texts)
        words.FindItem(text).Remove();
}

// The line can hold markup from another user; it is escaped before links are added.
void FilterWordsDialog::OnChatFiltered(QString i_line)
{
    // The line holds another user's name and text: escaped first, so only
    // web addresses become links.
    m_history->Append(LinkifyUrls(ChatRenderer::Escape(i_line)));
}
