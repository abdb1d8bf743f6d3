#pragma once

// The "Wish List" dialog: the wish terms, kept in step with the wish list
// manager. Adding, renaming (a removal, then an addition) and removing all
// go through the manager; the list changes only through its events.

#include "classic/core/weakref.h"
#include "classic/uikit/formviewbase.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

class CWishListDialog : public QDialog, public Weakable {
public:
    static constexpr int ID_REMOVE = 32831;

    explicit CWishListDialog(QWidget *parent = nullptr);
    ~CWishListDialog() override;

    // The program's wish list dialog, made by the main frame.
    static CWishListDialog *GetInstance();

    void OnAddTerm();
    // A label edit ended: the old text and the new one (null when cancelled).
    void OnEndLabelEdit(const std::string &oldText, const std::string *newText);
    void ShowContextMenu(const QPoint &screenPoint);
    void OnRemove();
    void OnWishAdded(std::string term);
    void OnWishRemoved(std::string term);

    QLineEdit *TermEdit() const { return m_edit; }
    CListCtrlBase *List() const { return m_list; }

private:
    QLineEdit *m_edit;
    QPushButton *m_add;
    CListCtrlBase *m_list;
};
