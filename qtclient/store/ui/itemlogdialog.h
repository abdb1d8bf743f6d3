// Shows the item_log records of one item (a user): a tab "All" and one tab per
// log area, in the order the records were made, and keeps adding records
// while it is open. Deletes itself when closed.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDialog>

class QTabWidget;
class QTextBrowser;

class ItemLogDialog : public QDialog, public DataHandler {
    Q_OBJECT
public:
    ItemLogDialog(const Item& item, QWidget* parent = nullptr);
    ~ItemLogDialog() override;

    // Shows one record on its area's page and on "All".
    void AddRecord(const Item& record);

    QTabWidget* logTabWidget() const { return m_logTabWidget; }

private:
    Item m_item;
    QTabWidget* m_logTabWidget = nullptr;
    QTextBrowser* m_allPage = nullptr;
};
