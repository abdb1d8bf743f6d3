#pragma once

// "Ignore List": the users this client ignores, kept in step with the
// ignore manager while the window exists (hidden too). "&Unignore" on the
// selected rows asks the manager later, through the pump, so the rows are
// not changed while the selection is walked; each row goes when its
// unignore has run. Closing the window only hides it.

#include "classic/core/weakref.h"
#include "classic/uikit/formviewbase.h"

#include <QDialog>

#include <set>
#include <string>

class CIgnoreListDialog : public QDialog, public Weakable {
public:
    static constexpr int ID_UNIGNORE = 32821;

    explicit CIgnoreListDialog(QWidget *parent = nullptr);
    ~CIgnoreListDialog() override;

    static CIgnoreListDialog *GetInstance();

    // Called once by the main frame after it made the window: the column
    // and the names the manager holds.
    void Initialize();

    void OnUserIgnored(std::string user);
    void OnUserUnignored(std::string user);
    void ShowContextMenu(const QPoint &screenPoint);
    void OnUnignore();

    CListCtrlBase *List() const { return m_list; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitListToWindow();

    CListCtrlBase *m_list;
    std::set<std::string> m_users;
};
