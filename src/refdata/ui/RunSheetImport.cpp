/*
 * Runs a spreadsheet import supplied by the caller. It asks for the file, shows the wait cursor
 * while the import runs, answers duplicate questions through message boxes, and feeds progress to
 * an optional bar. Afterwards it shows the outcome message and, when there is something to list,
 * the refused and remarked rows. The caller's import function does the work, and the caller's
 * outcome function turns the report into a message.
 */
#include "refdata/ui/RunSheetImport.h"

#include "base/Prompter.h"
#include "base/ui/ShowOutcome.h"
#include "refdata/ui/ImportRefusalsDialog.h"

#include <QApplication>
#include <QProgressBar>

namespace {
// The hourglass while the import works, the normal cursor while a question is open.
class BusyCursor
{
public:
    // m_on records whether this object set the override cursor, so every set is paired with
    // exactly one restore however often the duplicate handler toggles them. The destructor
    // restores the cursor if it is still set.
    BusyCursor() { set(); }
    ~BusyCursor() { restore(); }
    void set()
    {
        if (!m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }
    void restore()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = false;
};
} // namespace

std::optional<ImportReport>
RunSheetImport(QWidget* screen, QProgressBar* bar,
               const std::function<ImportReport(const QString& path, const ImportOptions&)>& import,
               const std::function<ServiceOutcome(const ImportReport&)>& outcome)
{
    const auto path = Prompter::instance().openFileName(
        QStringLiteral("导入"), QString(),
        QStringLiteral("电子表格 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)"));
    if (!path)
        return std::nullopt;
    ImportReport report;
    {
        BusyCursor busy;
        ImportOptions options;
        // The cursor is restored while the question is open, so the message box shows a normal
        // pointer, and set again afterwards. OK updates the existing row and Cancel stops the
        // import.
        options.onDuplicate = [&busy](const ImportDuplicate& d) {
            busy.restore();
            const PromptButton answer =
                ShowMessageBox(d.question, d.caption, PromptIcon::Information,
                               PromptButton::Ok | PromptButton::Cancel);
            busy.set();
            return answer == PromptButton::Ok ? DuplicateAnswer::Update : DuplicateAnswer::Stop;
        };
        // checking counts bytes of the sheet, writing counts rows: each fills the bar once
        options.progress = [bar](const ImportProgress& p) {
            if (bar) {
                // The total is capped at 2^30 so the conversion to int cannot overflow, and done
                // is capped at the bar's maximum. Events are processed without user input, so the
                // bar repaints while clicks and keys wait. Returning true lets the import
                // continue.
                bar->setMaximum(int(std::min<qint64>(p.total, 1 << 30)));
                bar->setValue(int(std::min<qint64>(p.done, bar->maximum())));
            }
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        };
        if (bar)
            bar->setValue(0);
        report = import(*path, options);
    }
    // The busy cursor was restored when the scope above closed, before any message appears. A
    // report that wrote nothing resets the bar to zero.
    if (bar && !report.written())
        bar->setValue(0);
    ShowOutcome(outcome(report));
    // the refused rows, and below them the rows taken with something to check
    QStringList lines = report.refusalLines();
    QString summary;
    if (!report.refused.isEmpty())
        summary = QStringLiteral("以下 %1 行未导入（已导入 %2 行，修改 %3 行）：")
                      .arg(report.refused.size())
                      .arg(report.added)
                      .arg(report.updated);
    // Remarks are listed only when something was written. With no refusals, the remark heading
    // becomes the summary; otherwise it follows the refusals after a blank line. For example, with
    // 2 refused and 3 remarked, the summary names 2 rows, then come the 2 refusals, a blank line,
    // the remark heading and the 3 remarks.
    if (report.written() && !report.remarks.isEmpty()) {
        const QString taken =
            QStringLiteral("以下 %1 行已导入，请核对：").arg(report.remarks.size());
        if (summary.isEmpty())
            summary = taken;
        else
            lines << QString() << taken;
        lines << report.remarkLines();
    }
    // With no refusals and no listed remarks the summary stays empty and no dialog appears.
    if (!summary.isEmpty()) {
        ImportRefusalsDialog refusals(summary, lines, screen);
        refusals.exec();
    }
    return report;
}
