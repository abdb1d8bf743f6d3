#include "classic/shell/dnetdialog.h"

#include "classic/network/useraddressmanager.h"
#include "classic/platform/uitext.h"

#include <vector>

CDNetDialog::CDNetDialog(QWidget *parent) : QDialog(parent), m_tree(new CTreeCtrlBase(this))
{
    setObjectName(QStringLiteral("dnetDialog"));
    setWindowTitle(QStringLiteral("Distributed Network"));
    m_tree->setObjectName(QStringLiteral("dnetTree"));
    resize(700, 600);
}

void CDNetDialog::AddNode(uint32_t address, uint32_t parentAddress)
{
    if (parentAddress == 0)
        m_roots.insert(address);
    else
        m_children.emplace(parentAddress, address);
}

QString CDNetDialog::NodeText(uint32_t address)
{
    QString text = QStringLiteral("%1.%2.%3.%4 [%5]")
                       .arg(address >> 24)
                       .arg((address >> 16) & 0xFF)
                       .arg((address >> 8) & 0xFF)
                       .arg(address & 0xFF)
                       .arg(address);
    if (UserAddressManager *addresses = UserAddressManager::GetInstance()) {
        const std::string user = addresses->FindUserByIp(address);
        if (!user.empty()) {
            UserAddress recorded{0, 0};
            addresses->LookupAddress(user, recorded);
            text += QStringLiteral(" (") + ui::Ui(user);
            if (recorded.second == 0)
                text += QStringLiteral(", FIREWALLED");
            text += QLatin1Char(')');
        }
    }
    return text;
}

void CDNetDialog::OnInitDialog()
{
    for (uint32_t root : m_roots)
        AddTreeItem(nullptr, root);
    m_tree->ExpandAll();
}

// Walks the children with a stack of its own: the map comes from the
// server, and a chain may be long or lead back to an address above it,
// where the walk stops instead of going round for ever. An address listed
// more than once (for several users, or under several parents) is shown at
// each place, but its children only at the first: copies of copies of a
// subtree would grow the tree exponentially with the repeats.
void CDNetDialog::AddTreeItem(QTreeWidgetItem *parent, uint32_t address)
{
    struct Step {
        QTreeWidgetItem *parent;
        uint32_t address;
        bool leave;
    };
    std::vector<Step> stack{{parent, address, false}};
    std::set<uint32_t> onPath;
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        if (step.leave) {
            onPath.erase(step.address);
            continue;
        }
        if (onPath.count(step.address))
            continue;
        auto *item = step.parent ? new QTreeWidgetItem(step.parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, NodeText(step.address));
        item->setData(0, Qt::UserRole, step.address);
        if (!m_expanded.insert(step.address).second)
            continue;
        onPath.insert(step.address);
        stack.push_back(Step{nullptr, step.address, true});
        auto range = m_children.equal_range(step.address);
        std::vector<uint32_t> children;
        for (auto it = range.first; it != range.second; ++it)
            children.push_back(it->second);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(Step{item, *it, false});
    }
}

void CDNetDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_tree->setGeometry(10, 10, std::max(0, width() - 20), std::max(0, height() - 20));
}

CDNetDialog *CDNetDialog::Open(const ChildParentMap &map, QWidget *parent)
{
    auto *dialog = new CDNetDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &entry : map) {
        if (UserAddressManager *addresses = UserAddressManager::GetInstance())
            addresses->SetAddress(entry.first, entry.second.address, static_cast<int32_t>(entry.second.port));
        dialog->AddNode(entry.second.address, entry.second.parentAddress);
    }
    dialog->OnInitDialog();
    dialog->show();
    return dialog;
}
