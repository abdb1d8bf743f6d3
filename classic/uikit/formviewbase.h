#pragma once

// The bases of the client's views and controls. A view announces its life
// through events (created, focused, title, attention, destroyed), which the
// views bar and the command bar follow, and sets its title in a way that
// waits while the main window is hidden in the tray.

#include "classic/core/event.h"
#include "classic/core/weakref.h"
#include "classic/platform/mdiframe.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <vector>

class CFormViewBase : public QWidget, public Weakable, public ui::CommandTarget {
public:
    // The view kinds, by the resource id of their window kind.
    explicit CFormViewBase(int kind, QWidget *parent = nullptr);
    ~CFormViewBase() override;

    int Kind() const { return m_kind; }

    void SetTitle(const std::string &title);
    std::string GetTitle() const { return m_title; }

    // Announces the view once its frame exists (fires the created event).
    void OnCreate();
    // The view took the focus.
    void OnSetFocus();
    // The frame was shown again after a title request while hidden.
    void OnFrameShown(int);

    // The frame that holds the view.
    ui::ChildFrame *Frame() const;
    void BringForward();
    void CloseView();

    // Commands: none by default.
    bool HandlesCommand(int) const override { return false; }
    void OnCommand(int) override {}

    event2<CFormViewBase *, bool &> m_focusEvent;
    event1<CFormViewBase *> m_destroyedEvent;
    event2<CFormViewBase *, std::string> m_titleEvent;
    event1<CFormViewBase *> m_attentionEvent;
    std::string m_pendingTitle;

    static event1<CFormViewBase *> &CreatedEvent();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    int m_kind;
    std::string m_title;
};

// A row of a list control that keeps its rows in an order of its own: the
// control ranks its rows and the rows order themselves by rank.
class CListRow : public QTreeWidgetItem {
public:
    // A row of a list never has rows under it; saying so spares the tree
    // view a look at every row's children whenever it lays the list out.
    CListRow() : QTreeWidgetItem(UserType) { setFlags(flags() | Qt::ItemNeverHasChildren); }
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    friend class CListCtrlBase;
    size_t m_rank = 0;
};

class CListCtrlBase : public QTreeWidget, public Weakable {
public:
    explicit CListCtrlBase(QWidget *parent = nullptr);

    // Shows exactly the rows of `order`, from the top: rows of the control
    // not in it are deleted, rows not yet in it are added. However many rows
    // change, this is one insertion, one reordering and removals from the
    // bottom, so a list of any size is filled or re-sorted in one pass; the
    // selected rows stay selected and the current row stays current. Every
    // row of the control, and of `order`, is a CListRow, and `order` names
    // each row once.
    void ArrangeRows(const std::vector<CListRow *> &order);

    // The top-level index of a row of the control, found without a scan
    // while the row has not moved since it was last looked up.
    int RowOf(const QTreeWidgetItem *row) const { return indexFromItem(row).row(); }
};

class CTreeCtrlBase : public QTreeWidget, public Weakable {
public:
    explicit CTreeCtrlBase(QWidget *parent = nullptr);
    // Expands every item that has children, walking iteratively.
    int ExpandAll();
};

// A combo box whose edit field pastes with Ctrl+V.
class CComboBoxBase : public QComboBox {
public:
    explicit CComboBoxBase(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
