#pragma once

// The thin bar across the top of the main frame: the own-status button
// with the connection menu, then a row of command buttons: those registered
// for the class of the window that last took the focus, then the global
// ones. A button sends its command to that window, a global button to the
// main frame.

#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class CFormViewBase;
class QHBoxLayout;
class QToolButton;

namespace ui {
class CommandTarget;
}

struct CommandButton {
    int bitmap = 0;
    std::string text;
    int command = 0;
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
    // A button of the row was clicked.
    void OnButton(int index);

    QToolButton *StatusButton() const { return m_status; }
    int StatusBitmap() const { return m_statusBitmap; }
    // The texts of the row's buttons in order.
    std::vector<std::string> RowTexts() const;
    ui::CommandTarget *CurrentTarget() const { return m_current; }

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

    QToolButton *m_status;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    std::vector<RowItem> m_items;
    std::map<std::string, std::vector<CommandButton>> m_classButtons;
    int m_classButtonCount = 0;
    ui::CommandTarget *m_defaultTarget = nullptr;
    ui::CommandTarget *m_current = nullptr;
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
