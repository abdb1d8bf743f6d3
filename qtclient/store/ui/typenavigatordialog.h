// The type navigator (window "Type Navigator"): for two chosen item types,
// every chain of declared type relations of at most seven types leading from
// one to the other, shortest first. Chains made only of to-one steps are
// marked with a green count.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QSet>

class QComboBox;
class QTextBrowser;

class TypeNavigatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TypeNavigatorDialog(QWidget* parent = nullptr);
    ~TypeNavigatorDialog() override;

    static TypeNavigatorDialog* Instance();

    // Fills the from-box with every type name in byte order (which selects
    // the first and fills the to-box for it).
    void FillFromTypes();
    // Adds every type reachable from name in 7 - depth steps or fewer.
    void CollectReachableTypes(const QByteArray& name, QSet<QByteArray>& reachable, int depth);
    // Appends to the found paths every chain from current to target that
    // extends path without repeating a type, at most seven types long.
    void FindPaths(const QByteArray& current, const QByteArray& target, QList<QByteArray>& path);

    QComboBox* fromTypeBox() const { return m_fromTypeBox; }
    QComboBox* toTypeBox() const { return m_toTypeBox; }
    QTextBrowser* chartEdit() const { return m_chartEdit; }
    const QList<QList<QByteArray>>& foundPaths() const { return m_paths; }

public slots:
    void onFromTypeSelectionChanged(const QString& from);
    void onToTypeSelectionChanged(const QString& to);

private:
    QComboBox* m_fromTypeBox = nullptr;
    QComboBox* m_toTypeBox = nullptr;
    QTextBrowser* m_chartEdit = nullptr;
    QList<QList<QByteArray>> m_paths;
};
