/*
 * Asks for the name and folder of an export file. The constructor lays out the edits and sets the
 * tab order that Enter follows. confirm checks both fields before accepting. Only after exec
 * returns Accepted does AskExportFile read chosenPath, which joins the name to the expanded
 * folder.
 */
#include "grid/ui/TFrmExcelFileEdit.h"

#include "base/Prompter.h"
#include "base/TextRoutines.h"
#include "base/ui/EnterToNextFilter.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmExcelFileEdit::TFrmExcelFileEdit(const QString& defaultName, QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(defaultName, this)), m_folder(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this)),
      m_ok(new QPushButton(QStringLiteral("确　定"), this))
{
    setObjectName(QStringLiteral("TFrmExcelFileEdit"));
    setWindowTitle(QStringLiteral("导出文件属性"));
    m_browse->setToolTip(QStringLiteral("浏览文件"));
    auto* cancel = new QPushButton(QStringLiteral("取　消"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("生成的文件名"), this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保存文件路径："), this), 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    // Enter: from the name to the folder, from the folder to OK, and on OK it confirms. The
    // filter takes Enter from the edits, so no button is pressed by the dialog behind them.
    setTabOrder(m_name, m_folder);
    setTabOrder(m_folder, m_ok);
    setTabOrder(m_ok, cancel);
    setTabOrder(cancel, m_browse);
    EnterToNextFilter::install(this);
    connect(m_browse, &QPushButton::clicked, this, &TFrmExcelFileEdit::browse);
    connect(m_ok, &QPushButton::clicked, this, &TFrmExcelFileEdit::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmExcelFileEdit::folder() const
{
    // A typed "~" stands for the home folder, as in a shell.
    QString f = m_folder->text().trimmed();
    // Only "~" alone or followed by a slash is expanded: "~/out" becomes the home folder plus
    // "/out", while "~user" stays as typed.
    if (f == QLatin1String("~") || f.startsWith(QLatin1String("~/")))
        f = QDir::homePath() + f.mid(1);
    return f;
}

QString TFrmExcelFileEdit::chosenPath() const
{
    const QString name = m_name->text().trimmed();
    // The extension test ignores case, so "a.CSV" is kept as it is, while "a.xls" becomes
    // "a.xls.xlsx". With folder "/tmp/" and name "费用" the path is "/tmp/费用.xlsx".
    const bool typed = name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
                       name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    // folder and name joined as paths, whether or not the folder ends in a separator
    return QDir::cleanPath(
        QDir(folder()).filePath(name + (typed ? QString() : QStringLiteral(".xlsx"))));
}

void TFrmExcelFileEdit::browse()
{
    QString folder = m_folder->text();
    // SelectFolder starts from the folder typed so far and writes the choice back into it. When it
    // returns false the edit keeps its text, and focus returns to the folder edit either way.
    if (SelectFolder(QStringLiteral("请选择存放目录..."), folder))
        m_folder->setText(WithTrailingBackslash(folder));
    m_folder->setFocus();
}

void TFrmExcelFileEdit::confirm()
{
    // A blank name or a blank folder gives the same message and sends focus to the name edit; the
    // dialog stays open.
    if (m_name->text().trimmed().isEmpty() || m_folder->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请选择文件所在的目录！"));
        m_name->setFocus();
        return;
    }
    // The check uses the expanded folder, so "~" passes when the home folder exists.
    if (!QFileInfo(folder()).isDir()) {
        ShowInfo(QStringLiteral("保存文件路径不存在，请重新选择！"));
        m_folder->setFocus();
        return;
    }
    accept();
}

std::optional<QString> AskExportFile(const QString& defaultName, QWidget* parent)
{
    // The dialog lives only for this call; a dialog closed without OK yields no path.
    TFrmExcelFileEdit dialog(defaultName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenPath();
}
