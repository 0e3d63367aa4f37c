#pragma once

#include <QDialog>

class QFileSystemModel;
class QTreeView;

// Choosing a folder from a tree of the file system's folders; opens at the mouse pointer.
class Tfrmselpath : public QDialog
{
    Q_OBJECT
public:
    // `initial` is selected and shown when it exists.
    explicit Tfrmselpath(QWidget* parent = nullptr, const QString& initial = QString());

    // The full path of the selected folder, empty when none is selected.
    QString selectedPath() const;
    void selectPath(const QString& path);
    QTreeView* tree() const { return m_tree; }

    void setVisible(bool visible) override;

private:
    QFileSystemModel* m_model;
    QTreeView* m_tree;
};
