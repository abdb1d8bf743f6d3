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

class CListCtrlBase : public QTreeWidget, public Weakable {
public:
    explicit CListCtrlBase(QWidget *parent = nullptr);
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
