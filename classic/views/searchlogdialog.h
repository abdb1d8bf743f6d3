#pragma once

// "Distributed searches": the search terms that reach this client through
// the distributed network, newest at the top, at most 999 of them. Made
// hidden with the main frame and collecting while hidden; closing it (its
// close box, "OK" or Escape) only hides it.

#include "classic/core/weakref.h"

#include <QDialog>

#include <string>

class QListWidget;

class CSearchLogDialog : public QDialog, public Weakable {
public:
    static constexpr int kMaxLines = 999;

    explicit CSearchLogDialog(QWidget *parent = nullptr);
    ~CSearchLogDialog() override;

    static CSearchLogDialog *GetInstance();

    // Follows the search manager's distributed searches from now on.
    void Initialize();
    void OnSearchLogged(std::string text);

    QListWidget *List() const { return m_list; }

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QListWidget *m_list;
};
