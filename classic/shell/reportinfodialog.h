#pragma once

// "Report Info": a report that a donation gave no privileges, sent as a
// private message to the network administrator's account. It is said to be
// sent only when the message went out; otherwise the window stays open
// with what was entered.

#include <QDialog>

#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;

class CReportInfoDialog : public QDialog {
public:
    // The account of the network's operator that receives the reports.
    static constexpr const char *kAdminAccount = "MarlPine";

    // Answers to the three questions.
    enum Answer { kUnanswered = 0, kYes = 1, kNo = 2 };

    explicit CReportInfoDialog(QWidget *parent = nullptr);

    void OnInitDialog();
    // False when the window stays open.
    bool OnOK();
    void accept() override;

    static std::string ComposeReport(const std::string &transactionId, int supplied, int same, int webPage);

private:
    int AnswerOf(QButtonGroup *group) const;

    QLineEdit *m_transaction;
    QLabel *m_userName;
    QButtonGroup *m_supplied;
    QButtonGroup *m_same;
    QButtonGroup *m_webPage;
};
