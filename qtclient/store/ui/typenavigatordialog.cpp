/*
 * Lists the chains of type relations that link two chosen types. Filling the from-box selects its
 * first entry, and currentIndexChanged then runs onFromTypeSelectionChanged, which refills the
 * to-box with every type reachable within the path limit. That refill in turn runs
 * onToTypeSelectionChanged, which searches depth-first for every chain without repeated types,
 * keeps the chains sorted by length in m_paths and writes one chart line for each. The latest
 * dialog constructed is published through a file-scope pointer, which its destructor clears only
 * if the pointer still refers to it.
 */
#include "qtclient/store/ui/typenavigatordialog.h"

#include "qtclient/store/datastore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TypeNavigatorDialog* s_typeNavigator = nullptr;
// Caps a chain at seven types, that is six relation steps, for both the to-box and the path
// search.
constexpr int kMaxTypesInPath = 7;

// QByteArray compares bytes, so the order is by byte value, not by locale or case-folded.
QStringList SortedNames(const QSet<QByteArray>& names)
{
    QList<QByteArray> sorted = names.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList result;
    for (const QByteArray& name : sorted)
        result.append(QString::fromUtf8(name));
    return result;
}

} // namespace

TypeNavigatorDialog::TypeNavigatorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TypeNavigatorDialog"));
    setWindowTitle(tr("Type Navigator"));
    resize(969, 262);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    auto* boxes = new QHBoxLayout;
    m_fromTypeBox = new QComboBox(this);
    m_fromTypeBox->setObjectName(QStringLiteral("fromTypeBox"));
    m_fromTypeBox->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_toTypeBox = new QComboBox(this);
    m_toTypeBox->setObjectName(QStringLiteral("toTypeBox"));
    m_toTypeBox->setInsertPolicy(QComboBox::InsertAlphabetically);
    boxes->addWidget(m_fromTypeBox);
    boxes->addWidget(m_toTypeBox);
    column->addLayout(boxes);
    m_chartEdit = new QTextBrowser(this);
    m_chartEdit->setObjectName(QStringLiteral("chartEdit"));
    m_chartEdit->setReadOnly(true);
    column->addWidget(m_chartEdit);
    layout->addLayout(column);

    connect(m_fromTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onFromTypeSelectionChanged(m_fromTypeBox->itemText(index)); });
    connect(m_toTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onToTypeSelectionChanged(m_toTypeBox->itemText(index)); });
    s_typeNavigator = this;
}

TypeNavigatorDialog::~TypeNavigatorDialog()
{
    if (s_typeNavigator == this)
        s_typeNavigator = nullptr;
}

TypeNavigatorDialog* TypeNavigatorDialog::Instance()
{
    return s_typeNavigator;
}

void TypeNavigatorDialog::FillFromTypes()
{
    QSet<QByteArray> names;
    for (Type* type : DataStore::Instance().GetTypes())
        names.insert(type->Name());
    for (const QString& name : SortedNames(names))
        m_fromTypeBox->addItem(name);
}

void TypeNavigatorDialog::CollectReachableTypes(const QByteArray& name, QSet<QByteArray>& reachable, int depth)
{
    // Callers start at depth 1 for the from type itself, so names up to six steps away are added;
    // there is no visited set, so cycles end only at this bound.
    if (depth >= kMaxTypesInPath)
        return;
    Type* type = DataStore::Instance().FindType(name);
    if (!type)
        return;
    for (const auto& relation : type->GetRelations()) {
        reachable.insert(relation.first->Name());
        CollectReachableTypes(relation.first->Name(), reachable, depth + 1);
    }
}

void TypeNavigatorDialog::FindPaths(const QByteArray& current, const QByteArray& target, QList<QByteArray>& path)
{
    if (path.size() >= kMaxTypesInPath)
        return;
    path.append(current);
    if (current == target) {
        // Inserting before the first strictly longer path keeps m_paths ordered by length, with
        // equal lengths in the order found: a new 3-type path goes after the existing 3-type ones.
        auto longer = std::find_if(m_paths.begin(), m_paths.end(),
                                   [&path](const QList<QByteArray>& found) { return found.size() > path.size(); });
        m_paths.insert(longer, path);
        // path is restored on every return, so the caller's loop can try the next relation.
        path.removeLast();
        return;
    }
    if (Type* type = DataStore::Instance().FindType(current)) {
        for (const auto& relation : type->GetRelations()) {
            if (!path.contains(relation.first->Name()))
                FindPaths(relation.first->Name(), target, path);
        }
    }
    path.removeLast();
}

void TypeNavigatorDialog::onFromTypeSelectionChanged(const QString& from)
{
    m_toTypeBox->clear();
    const QByteArray name = from.toUtf8();
    QSet<QByteArray> reachable{name};
    CollectReachableTypes(name, reachable, 1);
    // The from type can be reached again through a cycle, so it is removed here to keep it out of
    // its own to-box.
    reachable.remove(name);
    for (const QString& to : SortedNames(reachable))
        m_toTypeBox->addItem(to);
}

void TypeNavigatorDialog::onToTypeSelectionChanged(const QString&)
{
    const QByteArray from = m_fromTypeBox->currentText().toUtf8();
    const QByteArray to = m_toTypeBox->currentText().toUtf8();
    m_paths.clear();
    m_chartEdit->clear();
    // When the to-box is cleared this slot can run with an empty current text, and then it only
    // clears the chart.
    if (from.isEmpty() || to.isEmpty())
        return;
    QList<QByteArray> path;
    FindPaths(from, to, path);

    DataStore& store = DataStore::Instance();
    for (const QList<QByteArray>& found : m_paths) {
        QString line;
        bool toMany = false;
        for (int i = 0; i < found.size(); ++i) {
            if (i > 0) {
                Type& previous = store.GetType(found[i - 1]);
                // A step counts as to-many when the relation from the previous type reports manyB
                // equal to 1, and one such step drops the green mark.
                const bool many = previous.GetRelation(store.GetType(found[i])).manyB == 1;
                toMany = toMany || many;
                line += many ? QStringLiteral(" => ") : QStringLiteral(" -> ");
            }
            line += QStringLiteral("<b>") + QString::fromUtf8(found[i]).toHtmlEscaped() + QStringLiteral("</b>");
        }
        const QString prefix =
            toMany ? QStringLiteral("[%1] ") : QStringLiteral("<font color=green><b>[%1]</b></font> ");
        m_chartEdit->append(prefix.arg(found.size()) + line);
    }
}
