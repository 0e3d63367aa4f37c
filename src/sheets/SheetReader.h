#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

// One cell as a spreadsheet file holds it.
struct SheetCell
{
    enum class Kind
    {
        Empty,
        Text,    // `text` as stored
        Number,  // `text` is the number as the file writes it ("12", "0.15", "3.3E+17")
        Date,    // `date` (a date cell: a number with a date format, or a date value)
        Boolean, // `text` "TRUE" or "FALSE"
        Error    // `text` the error the cell shows ("#DIV/0!", "#N/A"): a formula that failed
    };
    Kind kind = Kind::Empty;
    QString text;
    QDateTime date;

    bool isBlank() const
    {
        return kind == Kind::Empty || (kind == Kind::Text && text.trimmed().isEmpty());
    }
    static SheetCell textCell(const QString& t) { return {Kind::Text, t, {}}; }
    static SheetCell numberCell(const QString& n) { return {Kind::Number, n, {}}; }
    static SheetCell dateCell(const QDateTime& d) { return {Kind::Date, {}, d}; }
    static SheetCell booleanCell(bool b)
    {
        return {Kind::Boolean, b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), {}};
    }
    static SheetCell errorCell(const QString& e) { return {Kind::Error, e, {}}; }
};

// What every reader holds to, whatever the file: cells of at most MaxCellText characters are
// handed on whole, longer ones are cut after MaxCellText + 1 characters (the import refuses
// their row), sheets of at most MaxRows rows and MaxColumns columns. Together with the caps of
// each reader this keeps the reading of any sheet under about 200 MB.
namespace SheetLimits {
constexpr int MaxCellText = 32767; // the longest text a column of the program can hold
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr int QuotedChars = 100;                 // of a value quoted in a message
constexpr qint64 MaxRowChars = 16 * 1024 * 1024; // the characters of one row, all cells
// The shared texts of a workbook (.xlsx, .xls): their characters and their count; beyond
// either the workbook is refused (together about 120 MB).
constexpr qint64 MaxSharedChars = 48 * 1024 * 1024;
constexpr qint64 MaxSharedStrings = 6 * 1024 * 1024;
} // namespace SheetLimits

// One row of the sheet: its number as the spreadsheet program shows it (from 1) and its cells
// by column (from 0); omitted cells are Empty.
struct SheetRow
{
    int number = 0;
    QList<SheetCell> cells;

    const SheetCell& cell(int column) const;
    bool isBlank() const;
};

// Reads the active sheet of a spreadsheet file (the one shown when it was saved) row by row,
// without holding the rows read.
class SheetReader
{
public:
    virtual ~SheetReader() = default;
    // The next row that holds anything; false at the end of the sheet or on a failure
    // (error() is then not empty).
    virtual bool next(SheetRow& row) = 0;
    // How far the reading has come, for a progress bar: done out of total (any unit).
    virtual qint64 progressDone() const = 0;
    virtual qint64 progressTotal() const = 0;
    QString error() const { return m_error; }

    // A reader for the file, chosen by its content: .xlsx, .ods (zip), .xls (compound file),
    // .fods (flat OpenDocument XML) or csv text (UTF-8, UTF-16 with a byte order mark, GBK).
    // Nothing, with the reason in `error`, when the file cannot be read.
    static std::unique_ptr<SheetReader> open(const QString& path, QString* error);

    // The refusals that more than one reader gives.
    static QString passwordRefusal()
    {
        return QStringLiteral("工作簿设有密码保护；请去掉密码另存后再导入");
    }
    static QString oldExcelRefusal()
    {
        return QStringLiteral(
            "这是 Excel 2、3 或 4 格式的工作簿，无法读取；请另存为 .xlsx 后再导入");
    }

protected:
    bool fail(const QString& text)
    {
        if (m_error.isEmpty())
            m_error = text;
        return false;
    }

private:
    QString m_error;
};
