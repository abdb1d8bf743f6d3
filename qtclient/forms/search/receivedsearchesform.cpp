/*
 * Lists the searches reported by the shares manager's searchProcessed signal, newest at the top,
 * with a green Match in the second column when the search matched. Initialize must run after
 * construction to connect that signal and register the pause action; until it runs, nothing is
 * listed. While the form is paused, incoming searches are dropped, not queued for later.
 */
#include "qtclient/forms/search/receivedsearchesform.h"

#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/uikit/actionsettoolbar.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QTreeWidget>

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that form.
ReceivedSearchesForm* g_monitor = nullptr;

} // namespace

ReceivedSearchesForm::ReceivedSearchesForm(QWidget* parent) : QWidget(parent)
{
    g_monitor = this;
    resize(400, 300);
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("receivedSearchesTree"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Search"), tr("Match")});
    m_tree->setColumnWidth(0, 320);
    m_tree->setColumnWidth(1, 50);
    m_tree->setRootIsDecorated(false);
    layout->addWidget(m_tree);
}

ReceivedSearchesForm::~ReceivedSearchesForm()
{
    if (g_monitor == this)
        g_monitor = nullptr;
}

ReceivedSearchesForm* ReceivedSearchesForm::Instance()
{
    return g_monitor;
}

void ReceivedSearchesForm::Initialize()
{
    // Either singleton may be missing. The form then lacks only that part: no incoming searches,
    // or no pause action.
    if (SharedFoldersManager* shares = SharedFoldersManager::Instance())
        connect(shares, &SharedFoldersManager::searchProcessed, this, &ReceivedSearchesForm::OnSearchProcessed);
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AddAction(QStringLiteral("received_searches"), QStringLiteral("pause_unpause"), tr("Pause"),
                           QStringLiteral(":/icons/pause_icon"), false);
        toolBar->AttachActionSet(this, QStringLiteral("received_searches"));
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &ReceivedSearchesForm::onActionTriggered);
    }
}

void ReceivedSearchesForm::OnSearchProcessed(QString i_searchText, bool i_matched)
{
    if (m_paused)
        return;
    m_tree->setCurrentItem(nullptr);
    auto* row = new QTreeWidgetItem();
    // Plain text: the search comes from another user.
    row->setText(0, i_searchText);
    if (i_matched) {
        row->setText(1, tr("Match"));
        row->setForeground(1, QBrush(QColor(0, 85, 0)));
    }
    m_tree->insertTopLevelItem(0, row);
    // Each call adds exactly one row, so taking away the single row at index kMaxRows keeps the
    // count at kMaxRows. For example, the 501st search pushes out the oldest row, which is now at
    // index 500.
    if (m_tree->topLevelItemCount() > kMaxRows)
        delete m_tree->takeTopLevelItem(kMaxRows);
}

void ReceivedSearchesForm::onActionTriggered(QWidget* ip_widget, QString i_actionId)
{
    // Reacts only when the triggered action belongs to this form and has the pause_unpause id.
    if (ip_widget != this || i_actionId != QLatin1String("pause_unpause"))
        return;
    m_paused = !m_paused;
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("pause_unpause"), m_paused ? tr("Resume") : tr("Pause"));
}
