/*
 * Base widgets for the window layer: a form view that reports its creation, focus, title and
 * destruction through events and finds its MDI child frame, a list whose rows are ordered by rank,
 * a tree that expands every branch, and an editable combo box. A title set while the main frame is
 * hidden waits for the frame's shown event.
 */
#include "classic/uikit/formviewbase.h"

#include "classic/platform/uitext.h"
#include "classic/uikit/framehost.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>

#include <vector>

event1<CFormViewBase *> &CFormViewBase::CreatedEvent()
{
    // A function-local static shared by every view, built on first use.
    static event1<CFormViewBase *> created;
    return created;
}

CFormViewBase::CFormViewBase(int kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setFocusPolicy(Qt::StrongFocus);
}

CFormViewBase::~CFormViewBase()
{
    m_destroyedEvent.Fire(this);
}

void CFormViewBase::OnCreate()
{
    CreatedEvent().Fire(this);
}

void CFormViewBase::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    OnSetFocus();
}

void CFormViewBase::OnSetFocus()
{
    // Handlers get allow by reference; its value is not used here.
    bool allow = true;
    m_focusEvent.Fire(this, allow);
}

void CFormViewBase::SetTitle(const std::string &title)
{
    FrameHost *frame = FrameHost::GetInstance();
    // A later call while hidden replaces the pending title, which is applied once the frame is
    // shown.
    if (frame && frame->IsHidden()) {
        m_pendingTitle = title;
        frame->m_shownEvent.Connect(this, &CFormViewBase::OnFrameShown);
        return;
    }
    m_title = title;
    setWindowTitle(ui::Ui(title));
    if (ui::ChildFrame *child = Frame())
        child->setWindowTitle(ui::Ui(title));
    m_titleEvent.Fire(this, title);
}

void CFormViewBase::OnFrameShown(int)
{
    // Disconnected first so later shows do not reapply it; if the frame is hidden again, SetTitle
    // waits once more.
    if (FrameHost *frame = FrameHost::GetInstance())
        frame->m_shownEvent.Disconnect(WeakRef(this));
    SetTitle(m_pendingTitle);
}

ui::ChildFrame *CFormViewBase::Frame() const
{
    // The nearest ancestor that is a child frame, or null when the view sits in none.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *frame = dynamic_cast<ui::ChildFrame *>(w))
            return frame;
    }
    return nullptr;
}

void CFormViewBase::BringForward()
{
    if (ui::ChildFrame *frame = Frame()) {
        if (frame->isMinimized())
            frame->showNormal();
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        frame->raise();
    }
}

void CFormViewBase::CloseView()
{
    if (ui::ChildFrame *frame = Frame())
        frame->close();
}

bool CListRow::operator<(const QTreeWidgetItem &other) const
{
    // Used by sortChildren; every top-level item is taken to be a CListRow.
    return m_rank < static_cast<const CListRow &>(other).m_rank;
}

CListCtrlBase::CListCtrlBase(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

void CListCtrlBase::ArrangeRows(const std::vector<CListRow *> &order)
{
    if (order.empty()) {
        clear();
        return;
    }
    // Rows that go rank after every row that stays, so that they end up at
    // the bottom, where taking a row out moves no other.
    const int shown = topLevelItemCount();
    for (int row = 0; row < shown; ++row)
        static_cast<CListRow *>(topLevelItem(row))->m_rank = order.size() + static_cast<size_t>(row);
    QList<QTreeWidgetItem *> added;
    // For example, with A, B, C shown and order C, D: A, B, C get 2, 3, 4, then C gets 0 and D
    // gets 1 and is added; sorting gives C, D, A, B and the loop below deletes B, then A.
    for (size_t rank = 0; rank < order.size(); ++rank) {
        order[rank]->m_rank = rank;
        if (order[rank]->treeWidget() != this)
            added.append(order[rank]);
    }
    if (!added.isEmpty())
        addTopLevelItems(added);
    bool inOrder = true;
    // Sorting is skipped when the rows already stand in rank order.
    for (int row = 1; row < topLevelItemCount() && inOrder; ++row)
        inOrder =
            static_cast<CListRow *>(topLevelItem(row - 1))->m_rank < static_cast<CListRow *>(topLevelItem(row))->m_rank;
    // The model's own sort moves the selection and the current row along.
    if (!inOrder)
        invisibleRootItem()->sortChildren(0, Qt::AscendingOrder);
    const int keep = static_cast<int>(order.size());
    while (topLevelItemCount() > keep)
        delete takeTopLevelItem(topLevelItemCount() - 1);
}

CTreeCtrlBase::CTreeCtrlBase(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
}

int CTreeCtrlBase::ExpandAll()
{
    // An explicit stack: a tree from outside may be deep.
    std::vector<QTreeWidgetItem *> stack;
    // Children are pushed last to first so they come off the stack in display order; leaves are
    // not expanded.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        if (item->childCount() == 0)
            continue;
        item->setExpanded(true);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return 0;
}

CComboBoxBase::CComboBoxBase(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
}

void CComboBoxBase::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+V pastes straight into the line edit and the event goes no further.
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier) && lineEdit()) {
        lineEdit()->paste();
        return;
    }
    QComboBox::keyPressEvent(event);
}
