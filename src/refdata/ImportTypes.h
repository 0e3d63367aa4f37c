#pragma once

#include "base/ServiceOutcome.h"

#include <QList>
#include <QString>
#include <functional>

// What the person and item imports share with their callers: the duplicate questions the
// caller answers (a screen through its prompter, quenloctl by --on-duplicate), progress and
// cancelling, and the report at the end.

// A sheet row whose key (a person's ID number, an item's name) is already taken, by a stored
// record or by an earlier row of the same sheet. Asked in sheet order while the rows are
// checked, before anything is written.
struct ImportDuplicate
{
    int row = 0;           // the sheet row
    QString key;           // trimmed
    qint64 existingId = 0; // the stored record, 0 when the key repeats an earlier new row
    int earlierRow = 0;    // the earlier sheet row with the same key, 0 when none
    qint64 fromUnit = 0;   // persons: the unit the stored person is in
    QString fromUnitName;
    bool movesUnit = false; // persons: updating moves the person from another unit
    QString question;       // the question for the operator (OK updates, Cancel stops)
    QString caption;
    QString description; // one line for a log or a terminal
};

enum class DuplicateAnswer
{
    Update, // write the row over the record (OK)
    Skip,   // leave the record, go on with the next row
    Stop    // write the rows accepted before this one and stop (Cancel)
};

struct ImportProgress
{
    enum class Phase
    {
        Checking, // reading and checking the sheet; done/total in bytes of the sheet
        Writing   // writing the accepted rows; done/total in rows
    };
    Phase phase = Phase::Checking;
    qint64 done = 0;
    qint64 total = 0;
};

struct ImportOptions
{
    bool dryRun = false; // check and decide everything, write nothing
    // Unset: every duplicate stops the import.
    std::function<DuplicateAnswer(const ImportDuplicate&)> onDuplicate;
    // Called between rows; false cancels the import, and nothing is written.
    std::function<bool(const ImportProgress&)> progress;
};

struct ImportRefusal
{
    int row = 0;
    QString reason;
};

struct ImportReport
{
    enum class Result
    {
        Done,       // every row was checked; the accepted ones are written
        Stopped,    // stopped at a duplicate: the rows accepted before it are written
        Unreadable, // the file could not be read (error says why); nothing written
        NoData,     // the sheet has headers but no rows, or nothing at all
        Cancelled,  // cancelled through the progress callback; nothing written
        WriteFailed // the database refused the write (error); rolled back, nothing written
    };
    Result result = Result::Done;
    QString error;
    int added = 0;
    int updated = 0;
    int skipped = 0;
    QList<ImportRefusal> refused;
    // rows taken with something to check (an ID number with a wrong check digit)
    QList<ImportRefusal> remarks;
    ImportDuplicate stoppedAt; // Stopped: the duplicate that stopped it
    int failedRow = 0;         // WriteFailed: the sheet row being written
    QString failedName;        // and the name it holds
    bool dryRun = false;

    bool written() const { return result == Result::Done || result == Result::Stopped; }
    // "added A, updated U, skipped S, refused R"
    QString summary() const
    {
        return withCounts(QStringLiteral("added %1, updated %2, skipped %3, refused %4"));
    }
    // What an import screen says when it is done: "新增 A 条，修改 U 条，跳过 S 条，未导入 R 条".
    QString counts() const
    {
        return withCounts(QStringLiteral("新增 %1 条，修改 %2 条，跳过 %3 条，未导入 %4 条"));
    }
    QString withCounts(const QString& format) const
    {
        return format.arg(added).arg(updated).arg(skipped).arg(refused.size());
    }
    // The refused rows, one line each: 第17行： 出生时间 "1961-13-45" 不是日期
    QStringList refusalLines() const { return linesOf(refused); }
    // The remarks on rows taken, one line each in the same form.
    QStringList remarkLines() const { return linesOf(remarks); }
    static QStringList linesOf(const QList<ImportRefusal>& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << QStringLiteral("第%1行：%2").arg(r.row).arg(r.reason);
        return out;
    }
};
