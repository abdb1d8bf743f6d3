#pragma once

// The network's per-user web page: whenever the login state changes the
// view builds the page's address from the user name, the client version and
// the listening port, and goes there when it differs from the last one.
// "&Back" and "&Forward" walk the page's history; "Open in Browser" hands
// the address to the desktop's browser.

#include "classic/network/loginmanager.h"
#include "classic/shell/webpage.h"
#include "classic/uikit/formviewbase.h"

#include <memory>
#include <string>

class QPushButton;

std::string UrlEncode(const std::string &text);

class CBrowserView : public CFormViewBase {
public:
    static constexpr int kKind = 117;

    // The page shows what the view navigates to (CreateWebPage's).
    explicit CBrowserView(std::unique_ptr<CWebPage> page, QWidget *parent = nullptr);
    ~CBrowserView() override;

    void OnLoginStateChanged(LoginState);
    void ShowWeb();
    void LayoutControls();
    void OnBack();
    void OnForward();
    std::string Address() const { return m_address; }

    static CBrowserView *GetInstance();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<CWebPage> m_page;
    QPushButton *m_back;
    QPushButton *m_forward;
    QPushButton *m_open;
    std::string m_address;
};
