/*
 * Lists the report templates of the template folder as icons and opens the report designer on the
 * one the user double-clicks. The list is rebuilt on every show, so files added or removed while
 * the screen was hidden are picked up. Opening loads the file into the screen's own Report, binds
 * sample data to it, restores the loaded layout and hands the report to the designer.
 */
#include "queries/ui/Tfrmdesignreport.h"

#include "base/Prompter.h"
#include "report/ReportSampleData.h"
#include "report/ReportTemplates.h"
#include "report/ui/ReportUi.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

Tfrmdesignreport::Tfrmdesignreport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmdesignreport"));
    setWindowTitle(QStringLiteral("报表编辑"));
    resize(560, 380);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(64, 64));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setGridSize(QSize(120, 100));
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tfrmdesignreport::showEvent(QShowEvent* event)
{
    // The list is refilled before the base show handling, so it is current by the time the dialog
    // appears.
    FormShow();
    QDialog::showEvent(event);
}

void Tfrmdesignreport::FormShow()
{
    m_list->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    // the order the file system returns; a failure to list leaves the list empty
    const QDir dir(ReportTemplates::folder());
    // Only plain files ending in .rmf are listed; subfolders and other files are left out.
    const QStringList files = dir.entryList({QStringLiteral("*.rmf")}, QDir::Files, QDir::Unsorted);
    for (const QString& f : files)
        m_list->addItem(new QListWidgetItem(icon, f));
}

void Tfrmdesignreport::ListView1DblClick()
{
    const QListWidgetItem* item = m_list->currentItem();
    // There must be a current item that is also selected and has a file name; otherwise nothing
    // opens.
    if (!item || !item->isSelected() || item->text().isEmpty())
        return;
    QString why;
    // A load failure shows the reason, and the designer is not opened.
    if (!m_report.loadFromFile(QDir(ReportTemplates::folder()).filePath(item->text()), &why)) {
        ShowErrorBox(why, QStringLiteral("错误信息"));
        return;
    }
    // sample rows, so that fields can be inserted from the datasets the templates read
    ReportTemplate loaded = m_report.layoutTemplate();
    ReportSampleData::bind(m_report);
    m_report.setTemplate(loaded);
    ReportUi::design(m_report, this);
}
