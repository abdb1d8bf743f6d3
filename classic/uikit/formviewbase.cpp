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
    bool allow = true;
    m_focusEvent.Fire(this, allow);
}

void CFormViewBase::SetTitle(const std::string &title)
{
    FrameHost *frame = FrameHost::GetInstance();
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
    if (FrameHost *frame = FrameHost::GetInstance())
        frame->m_shownEvent.Disconnect(WeakRef(this));
    SetTitle(m_pendingTitle);
}

ui::ChildFrame *CFormViewBase::Frame() const
{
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

CListCtrlBase::CListCtrlBase(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

CTreeCtrlBase::CTreeCtrlBase(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
}

int CTreeCtrlBase::ExpandAll()
{
    // An explicit stack: a tree from outside may be deep.
    std::vector<QTreeWidgetItem *> stack;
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
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier) && lineEdit()) {
        lineEdit()->paste();
        return;
    }
    QComboBox::keyPressEvent(event);
}
