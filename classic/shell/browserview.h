#pragma once

// The network's per-user web page. This build embeds no browser: the view
// shows the page's address and opens it in the desktop's browser on demand.

#include "classic/network/loginmanager.h"
#include "classic/uikit/formviewbase.h"

#include <string>

class QLineEdit;
class QPushButton;

std::string UrlEncode(const std::string &text);

class CBrowserView : public CFormViewBase {
public:
    static constexpr int kKind = 117;

    explicit CBrowserView(QWidget *parent = nullptr);
    ~CBrowserView() override;

    void OnLoginStateChanged(LoginState);
    void ShowWeb();
    std::string Address() const { return m_address; }

    static CBrowserView *GetInstance();

private:
    QLineEdit *m_addressEdit;
    QPushButton *m_open;
    std::string m_address;
};
