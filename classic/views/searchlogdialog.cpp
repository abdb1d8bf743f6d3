/*
 * Keeps one reachable dialog that lists incoming distributed search texts, newest first and capped
 * at kMaxLines. A global pointer is set by the constructor and cleared only by that same
 * instance's destructor. Initialize must be called to connect the search manager's signal. OK,
 * Escape and the close box all only hide the dialog.
 */
#include "classic/views/searchlogdialog.h"

#include "classic/platform/uitext.h"
#include "classic/sharing/searchmanager.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
CSearchLogDialog *g_theSearchLogDialog = nullptr;
}

CSearchLogDialog::CSearchLogDialog(QWidget *parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("searchLogDialog"));
    setWindowTitle(QStringLiteral("Distributed searches"));
    m_list->setObjectName(QStringLiteral("searchLog"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 420);
    // A later dialog replaces the pointer; the destructor clears it only if it still points here.
    g_theSearchLogDialog = this;
}

CSearchLogDialog::~CSearchLogDialog()
{
    if (g_theSearchLogDialog == this)
        g_theSearchLogDialog = nullptr;
}

CSearchLogDialog *CSearchLogDialog::GetInstance()
{
    return g_theSearchLogDialog;
}

void CSearchLogDialog::Initialize()
{
    if (SearchManager *searches = SearchManager::GetInstance())
        searches->DistributedSearchReceived.Connect(this, &CSearchLogDialog::OnSearchLogged);
}

void CSearchLogDialog::OnSearchLogged(std::string text)
{
    if (text.empty())
        return;
    m_list->insertItem(0, ui::Ui(text));
    // The oldest texts sit at the bottom, so for example the 1000th text pushes out exactly one.
    while (m_list->count() > kMaxLines)
        delete m_list->takeItem(m_list->count() - 1);
}

void CSearchLogDialog::accept()
{
    hide();
}

void CSearchLogDialog::reject()
{
    hide();
}

void CSearchLogDialog::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the dialog alive, so texts keep collecting while it is hidden.
    event->ignore();
    hide();
}
