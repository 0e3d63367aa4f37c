/*
 * A folder-picking dialog over a QFileSystemModel that lists only folders and drives below the
 * file system root. The OK button accepts only while a folder is selected. The dialog moves to the
 * mouse pointer each time it goes from hidden to shown.
 */
#include "maintenance/ui/Tfrmselpath.h"

#include "base/ui/DialogButtons.h"

#include <QCursor>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

Tfrmselpath::Tfrmselpath(QWidget* parent, const QString& initial)
    : QDialog(parent), m_model(new QFileSystemModel(this)), m_tree(new QTreeView(this))
{
    setObjectName(QStringLiteral("Tfrmselpath"));
    setWindowTitle(QStringLiteral("选择目录"));
    resize(360, 420);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_tree->setObjectName(QStringLiteral("tvFolders"));
    m_tree->setModel(m_model);
    m_tree->setRootIndex(m_model->index(QDir::rootPath()));
    m_tree->setHeaderHidden(true);
    // Only the name column stays visible; every later column of the model is hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    const DialogButtons buttons = AddDialogButtons(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        if (!selectedPath().isEmpty())
            accept();
    });
    // With no initial folder, the home folder is preselected.
    selectPath(initial.isEmpty() ? QDir::homePath() : initial);
}

QString Tfrmselpath::selectedPath() const
{
    const QModelIndex i = m_tree->currentIndex();
    return i.isValid() ? QDir::toNativeSeparators(m_model->filePath(i)) : QString();
}

void Tfrmselpath::selectPath(const QString& path)
{
    const QModelIndex i = m_model->index(QDir::cleanPath(path));
    // A path the model has no entry for leaves the selection as it was.
    if (!i.isValid())
        return;
    m_tree->setCurrentIndex(i);
    m_tree->scrollTo(i);
}

void Tfrmselpath::setVisible(bool visible)
{
    if (visible && !isVisible())
        move(QCursor::pos());
    QDialog::setVisible(visible);
}
