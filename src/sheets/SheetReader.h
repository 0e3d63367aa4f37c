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
        Text,   // `text` as stored
        Number, // `text` is the number as the file writes it ("12", "0.15", "3.3E+17")
        Date    // `date` (a date cell: a number with a date format, or a date value)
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
};

// One row of the sheet: its number as the spreadsheet program shows it (from 1) and its cells
// by column (from 0); omitted cells are Empty.
struct SheetRow
{
    int number = 0;
    QList<SheetCell> cells;

    const SheetCell& cell(int column) const;
    bool isBlank() const;
};

// Reads the active sheet of a spreadsheet file (the one shown when it was saved; the first of
// an .xls) row by row, without holding the rows read.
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

    // A reader for the file, chosen by its content: .xlsx, .ods (zip), .xls (compound file) or
    // csv text (UTF-8 with or without a byte order mark, or GBK). Nothing, with the reason in
    // `error`, when the file cannot be read.
    static std::unique_ptr<SheetReader> open(const QString& path, QString* error);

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
