/*
 * Shows an item's item_log records in a dialog: an "All" page first, then one page per log_area in
 * the order each area first appears. The constructor subscribes AddRecord to the store for
 * item_log events stepped to this item. It then replays the records already related to the item,
 * sorted numerically by log_order. AddRecord finds an area's page by its tab text, creating the
 * page on first use, and appends the same formatted line to that page and to "All".
 */
#include "qtclient/store/ui/itemlogdialog.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/ui/textpages.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QTextBrowser>

ItemLogDialog::ItemLogDialog(const Item& item, QWidget* parent) : QDialog(parent), m_item(item)
{
    setObjectName(QStringLiteral("ItemLogDialog"));
    setWindowTitle(tr("Item Log"));
    resize(721, 425);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    m_logTabWidget = new QTabWidget(this);
    m_logTabWidget->setObjectName(QStringLiteral("logTabWidget"));
    layout->addWidget(m_logTabWidget);

    DataStore& store = DataStore::Instance();
    EventPath* root = EventPath::FromType(store, "item_log");
    EventPath::StepToItem(root, item, MaskRelatedOnly);
    store.Subscribe(root, new EventHandler<ItemLogDialog, Item>(this, &ItemLogDialog::AddRecord));

    m_allPage = new QTextBrowser;
    m_logTabWidget->addTab(m_allPage, tr("All"));

    // Made order, never the time text (whole seconds only).
    for (const Item& record : ItemSet::SortedByNumber(item.Related("item_log"), "log_order", true))
        AddRecord(record);
}

ItemLogDialog::~ItemLogDialog() = default;

void ItemLogDialog::AddRecord(const Item& record)
{
    const QString area = record.Get("log_area").toQString();
    QTextBrowser* page = nullptr;
    for (int i = 0; i < m_logTabWidget->count(); ++i) {
        if (m_logTabWidget->tabText(i) == area) {
            page = qobject_cast<QTextBrowser*>(m_logTabWidget->widget(i));
            break;
        }
    }
    if (!page) {
        page = new QTextBrowser;
        m_logTabWidget->addTab(page, area);
    }
    QString text = record.Get("log_text").toQString();
    // Levels 1 and below get no indent, and each level above 1 prepends three blanks: level 3
    // gives six, which shows as "]       deep" after the "] " separator.
    for (int level = record.Get("log_level").toInt(); level > 1; --level)
        text.prepend(QStringLiteral("   "));
    const QString line = QLatin1Char('[') + record.Get("log_time").toQString() + QStringLiteral("] ") + text;
    AppendParagraph(page, line);
    AppendParagraph(m_allPage, line);
}
