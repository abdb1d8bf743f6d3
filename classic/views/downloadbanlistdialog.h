#pragma once

// "Download Ban List": the users who may not download from this client,
// kept in step with the ban manager while the window exists (hidden too).
// "&Unban" on the selected rows asks the manager later, through the pump,
// so the rows are not changed while the selection is walked; each row goes
// when its unban has run. Closing the window or Escape only hides it.

#include "classic/core/weakref.h"
#include "classic/uikit/formviewbase.h"

#include <QDialog>

#include <set>
#include <string>

class CDownloadBanListDialog : public QDialog, public Weakable {
public:
    static constexpr int ID_UNBAN = 32822;

    explicit CDownloadBanListDialog(QWidget *parent = nullptr);
    ~CDownloadBanListDialog() override;

    static CDownloadBanListDialog *GetInstance();

    // Called once by the main frame after it made the window: the column
    // and the names the manager holds.
    void Populate();

    void OnBanned(std::string user);
    void OnUnbanned(std::string user);
    void ShowContextMenu(const QPoint &screenPoint);
    void OnUnban();

    CListCtrlBase *List() const { return m_list; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitListToWindow();

    CListCtrlBase *m_list;
    std::set<std::string> m_users;
};
