#pragma once

// "Global User List": the user names the server sent in one list, with the
// status icons, columns and sorting of every user list. Each list the
// server sends opens a window of its own.

#include "classic/uikit/formviewbase.h"

#include <list>
#include <string>

class CUserListCtrl;

class CGlobalUserListView : public CFormViewBase {
public:
    static constexpr int kKind = 305;

    explicit CGlobalUserListView(QWidget *parent = nullptr);
    ~CGlobalUserListView() override;

    // The newest window of this kind, the one the code that fills it finds.
    static CGlobalUserListView *GetNewest();

    void ShowUsers(const std::list<std::string> &users);
    CUserListCtrl *List() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitList();

    CUserListCtrl *m_list;
};
