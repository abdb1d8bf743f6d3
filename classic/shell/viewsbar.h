#pragma once

// The bar with one button-style tab per open view: the view's icon and
// title, a click brings the view forward, a blue label marks a view with
// something new until the user goes to it, and a right click offers
// "&Close". It learns of views only through their events.

#include "classic/core/weakref.h"

#include <QTabBar>
#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CFormViewBase;

class CCustomTabCtrl : public QTabBar {
public:
    explicit CCustomTabCtrl(QWidget *parent = nullptr);

    void SetItemColor(quintptr data, uint32_t color);
    uint32_t GetItemColor(quintptr data) const;
    void RemoveItemColor(quintptr data);
    // The tab whose data is the value, -1 when none.
    int FindTab(quintptr data) const;

private:
    void ApplyColor(quintptr data);
    std::map<quintptr, uint32_t> m_colors;
};

class CViewsBar : public QWidget, public Weakable {
public:
    static constexpr uint32_t kAttentionColor = 0xFF0000; // blue
    static constexpr int kCloseCommand = 32800;

    explicit CViewsBar(QWidget *parent = nullptr);
    ~CViewsBar() override;

    void Attach();
    void AddPermanentView(CFormViewBase *view);
    void ClearSelection();

    CCustomTabCtrl *Tabs() const { return m_tabs; }
    CFormViewBase *CurrentView() const { return m_current; }
    // The tab titles in order, for the test hook and the tests.
    QStringList TabTitles() const;

    // Handlers of the views' events.
    void OnViewCreated(CFormViewBase *view);
    void OnViewFocused(CFormViewBase *view, bool &allow);
    void OnViewTitle(CFormViewBase *view, std::string title);
    void OnViewAttention(CFormViewBase *view);
    void OnViewDestroyed(CFormViewBase *view);

    // A right click at a screen point over the tab bar.
    void OnContextMenu(const QPoint &global);

    static CViewsBar *s_instance;

private:
    void AddView(CFormViewBase *view);
    void ActivateView(CFormViewBase *view);
    void SetCurrentView(CFormViewBase *view);
    void OnSelChange(int index);

    CCustomTabCtrl *m_tabs;
    std::set<CFormViewBase *> m_views;
    CFormViewBase *m_current = nullptr;
    CFormViewBase *m_context = nullptr;
    std::set<CFormViewBase *> m_permanent;
    bool m_selecting = false;
};
