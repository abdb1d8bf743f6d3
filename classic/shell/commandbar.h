#pragma once

// The thin bar across the top of the main frame: the own-status button
// with the connection menu, then a row of command buttons: those registered
// for the class of the window that last took the focus, then the global
// ones. A button sends its command to that window, a global button to the
// main frame.

#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CFormViewBase;
class QToolButton;

namespace ui {
class CommandTarget;
}

struct CommandButton {
    int bitmap = 0;
    std::string text;
    int command = 0;
};

// The row of command buttons. It asks for no more width than its overflow
// button: the buttons that do not fit are hidden and offered by that
// button's menu instead, so the row never makes the main window wider.
class CCommandRow : public QWidget {
public:
    // A button of the row and what choosing it does, from the row or from
    // the overflow menu.
    struct Button {
        QToolButton *button;
        std::function<void()> run;
    };

    explicit CCommandRow(QWidget *parent = nullptr);

    // The row's buttons in order (children of the row).
    void SetButtons(std::vector<Button> buttons);
    // The buttons hidden for want of room, in order.
    std::vector<QToolButton *> HiddenButtons() const;
    QToolButton *OverflowButton() const { return m_overflow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Arrange();
    void OnOverflow();

    std::vector<Button> m_buttons;
    QToolButton *m_overflow;
};

class CCommandDialog : public QWidget, public Weakable {
public:
    static constexpr int kConnect = 32786;
    static constexpr int kDisconnect = 32787;
    static constexpr int kLoginAs = 32789;
    static constexpr int kFeedback = 32791;
    static constexpr int kAbout = 32790;
    static constexpr int kExit = 57665;

    explicit CCommandDialog(QWidget *parent = nullptr);
    ~CCommandDialog() override;

    void SetDefaultTarget(ui::CommandTarget *target) { m_defaultTarget = target; }
    void AddGlobalCommand(int bitmap, const std::string &text, int command);
    // Registers a button for every window of the class.
    void AddCommand(const std::string &windowClass, int bitmap, const std::string &text, int command);
    // Makes the window (of the class) the current target; null: none.
    void SetCommandTarget(ui::CommandTarget *window, const std::string &windowClass);

    void OnViewCreated(CFormViewBase *view);
    void OnViewFocus(CFormViewBase *view, bool &allow);
    void OnViewDestroyed(CFormViewBase *view);
    void OnOwnStatusChanged(UserStatus status);

    void OnStatusButton();
    void OnConnect();
    void OnDisconnect();
    void OnLoginAs();
    void OnAbout();
    void OnFeedback();
    // The button at the index of the row was clicked.
    void OnButton(int index);

    QToolButton *StatusButton() const { return m_status; }
    int StatusBitmap() const { return m_statusBitmap; }
    // The texts of the row's buttons in order.
    std::vector<std::string> RowTexts() const;
    ui::CommandTarget *CurrentTarget() const { return m_current; }
    CCommandRow *Row() const { return m_row; }

    // Where Exit goes (the main frame closes).
    std::function<void()> onExit;

    static CCommandDialog *GetInstance();
    static std::string ViewClass(const CFormViewBase *view);

private:
    struct RowItem {
        std::string windowClass; // empty: a global button
        CommandButton button;
    };
    void Rebuild();
    // Sends the item's command: a global one to the default target, one of
    // a window class to the current window when it is of that class.
    void RunItem(const RowItem &item);

    QToolButton *m_status;
    CCommandRow *m_row;
    std::vector<QToolButton *> m_rowButtons;
    std::vector<RowItem> m_items;
    std::map<std::string, std::vector<CommandButton>> m_classButtons;
    int m_classButtonCount = 0;
    ui::CommandTarget *m_defaultTarget = nullptr;
    ui::CommandTarget *m_current = nullptr;
    std::string m_currentClass;
    int m_statusBitmap = 175;
};

class CCommandBar : public QWidget, public Weakable {
public:
    explicit CCommandBar(QWidget *parent = nullptr);
    ~CCommandBar() override;

    void SetDefaultTarget(ui::CommandTarget *target) { m_dialog->SetDefaultTarget(target); }
    CCommandDialog *Dialog() const { return m_dialog; }

    static CCommandBar *GetInstance();

private:
    CCommandDialog *m_dialog;
};
