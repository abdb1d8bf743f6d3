#pragma once

// The server's child-parent map of the distributed network as a tree of
// addresses, each under its parent's address, with the user's name when
// the address is known. Every map opens a window of its own.

#include "classic/network/distributionmanager.h"
#include "classic/uikit/formviewbase.h"

#include <QDialog>

#include <cstdint>
#include <map>
#include <set>

class CDNetDialog : public QDialog {
public:
    explicit CDNetDialog(QWidget *parent = nullptr);

    void AddNode(uint32_t address, uint32_t parentAddress);
    // Fills the tree once, then expands it.
    void OnInitDialog();
    CTreeCtrlBase *Tree() const { return m_tree; }

    // Records the map's addresses and opens a dialog for it.
    static CDNetDialog *Open(const ChildParentMap &map, QWidget *parent = nullptr);

    static QString NodeText(uint32_t address);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void AddTreeItem(QTreeWidgetItem *parent, uint32_t address);

    std::set<uint32_t> m_roots;
    std::multimap<uint32_t, uint32_t> m_children;
    std::set<uint32_t> m_expanded; // addresses whose children are shown
    CTreeCtrlBase *m_tree;
};
