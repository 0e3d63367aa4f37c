#pragma once

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

// Rights assignment for one operator: the menu functions as a tree under their top-level
// menus, ticked where granted. Ticking a menu ticks or unticks all its functions; OK rewrites
// the operator's grants in one transaction.
class TFrmqxfp : public QDialog
{
    Q_OBJECT
public:
    TFrmqxfp(qint64 operatorNumber, const QString& operatorName, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return m_tree; }
    QPushButton* okButton() const { return m_ok; }
    // Function numbers ticked now.
    QSet<int> ticked() const;
    void confirm();

private:
    void fill();
    void itemChanged(QTreeWidgetItem* item);
    qint64 m_operator;
    QTreeWidget* m_tree;
    QPushButton* m_ok;
};
