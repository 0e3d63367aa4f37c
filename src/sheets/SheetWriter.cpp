/*
 * Writes tables out as CSV or .xlsx and builds workbooks of tables with charts, each into an
 * AtomicFile that counts as written only once commit() succeeds. SheetWriter::write chooses the
 * format by extension and pulls rows one at a time from a RowSource, so the rows are never held
 * together. ChartWorkbook::write takes whole tables and places charts beside each of them. Both
 * .xlsx paths use XlsxSheet, which wraps a libxlsxwriter workbook, keeps the first failure, and
 * writes each column kind as a number, date or text cell.
 */
#include "sheets/SheetWriter.h"
#include "sheets/ChartWorkbook.h"

#include "base/AtomicFile.h"
#include "base/Money.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <xlsxwriter.h>

namespace {

bool fail(QString* error, const QString& text)
{
    // Returns false, so callers can write return fail(...).
    if (error)
        *error = text;
    return false;
}

bool titled(const QList<SheetColumn>& columns)
{
    // A title row is written only when at least one column has a title.
    return std::any_of(columns.begin(), columns.end(),
                       [](const SheetColumn& c) { return !c.title.isEmpty(); });
}

// Dates are stored as text; a date column's value of exactly that shape ("yyyy-MM-dd" or
// "yyyy-MM-dd HH:mm:ss", ASCII digits) and a real date and time goes out as a spreadsheet date.
// Read field by field: a format parse per cell would cost more than writing the cell.
std::optional<QDateTime> storedDate(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString();
    // Only "yyyy-MM-dd" (10 characters) or "yyyy-MM-dd HH:mm:ss" (19 characters) can qualify.
    if (s.size() != 10 && s.size() != 19)
        return std::nullopt;
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    // The shape is checked only as far as the value's length, so a 10-character value is held
    // against "dddd-dd-dd".
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (shape[i] == 'd' ? c < u'0' || c > u'9' : c != char16_t(shape[i]))
            return std::nullopt;
    }
    // Every position read here was already checked to be an ASCII digit, so subtracting u'0' gives
    // its value.
    const auto field = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i)
            n = n * 10 + (s.at(i).unicode() - u'0');
        return n;
    };
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time =
        s.size() == 10 ? QTime(0, 0) : QTime(field(11, 2), field(14, 2), field(17, 2));
    // "2024-02-30" has the right shape, but QDate rejects it, so it is written as text.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// The text of a value as a CSV file holds it: amounts with two decimals, numbers with the
// column's decimals (as they are when it has none), everything else as its text.
QString cellText(const SheetColumn& c, const QVariant& v)
{
    // A null or invalid value becomes an empty field.
    if (v.isNull() || !v.isValid())
        return {};
    switch (c.kind) {
    case SheetColumn::Kind::Money:
        return Money::fromStored(v).toText();
    case SheetColumn::Kind::Number:
        // Values are rounded to the column's decimals: with 2, 3.14159 becomes "3.14".
        if (c.decimals >= 0)
            return QString::number(v.toDouble(), 'f', c.decimals);
        // A double with no set decimals is printed with at most 15 significant digits, so 0.1+0.2
        // comes out as "0.3". Integers and other types use toString().
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        break;
    case SheetColumn::Kind::Text:
    case SheetColumn::Kind::Date:
        break;
    }
    return v.toString();
}

// A cell that a spreadsheet program would run as a formula when the file is opened gets a
// leading apostrophe; numbers (also negative ones) stay as they are.
QString neutralized(const QString& s)
{
    if (s.isEmpty())
        return s;
    const QChar first = s.front();
    // Only these leading characters can start a formula. Anything else passes unchanged.
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') &&
        first != QLatin1Char('@') && first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return s;
    // "-12.5", "+3" and ".5" match and stay as they are; "-1+2" and "=SUM(A1)" get the apostrophe.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (number.match(s).hasMatch())
        return s;
    return QLatin1Char('\'') + s;
}

QString csvField(const QString& text)
{
    // The value is neutralized before quoting, so the apostrophe ends up inside the quotes.
    const QString s = neutralized(text);
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    // Inner quotes are doubled: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool writeCsv(const QString& path, const QList<SheetColumn>& columns,
              const SheetWriter::RowSource& rows, QString* error)
{
    AtomicFile f(path, AtomicFile::Replace::RegularFile);
    // The UTF-8 byte order mark is written first; every line after it is encoded as UTF-8.
    if (!f.open() || !f.write("\xEF\xBB\xBF"))
        return fail(error, f.errorString());
    QStringList line;
    for (const auto& c : columns)
        line << csvField(c.title);
    if (titled(columns) &&
        !f.write((line.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8()))
        return fail(error, f.errorString());
    QVariantList row;
    // rows() fills `row` and returns false when there are no more. value(i) past the end of a
    // short row gives an invalid QVariant, which makes an empty field.
    while (rows(row)) {
        line.clear();
        for (int i = 0; i < columns.size(); ++i)
            line << csvField(cellText(columns.at(i), row.value(i)));
        // Lines end in CRLF, the title row included.
        if (!f.write((line.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8()))
            return fail(error, f.errorString());
    }
    if (!f.commit())
        return fail(error, f.errorString());
    return true;
}

// A closed workbook put under its name, or the first failure of its writing.
bool finish(AtomicFile& file, lxw_error status, const QString& path, QString* error)
{
    // The library's status is checked before commit(), so a workbook that failed to write is never
    // committed.
    if (status != LXW_NO_ERROR)
        return fail(error, QStringLiteral("无法写入文件：%1（%2）")
                               .arg(path, QString::fromUtf8(lxw_strerror(status))));
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

// One worksheet written cell by cell in constant memory; the first failure is kept.
class XlsxSheet
{
public:
    // A workbook with a first sheet; in constant memory (rows written in order, no charts)
    // unless `charts` asks for a workbook whose sheets carry charts.
    explicit XlsxSheet(const QString& file, bool charts = false, const QString& firstSheet = {})
    {
        lxw_workbook_options options{};
        // With charts the workbook is built in memory; without them it is built in constant
        // memory.
        options.constant_memory = charts ? LXW_FALSE : LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
        if (!m_book)
            return;
        // The first sheet is added before the formats are created, so created() fails when the
        // sheet cannot be made.
        addSheet(firstSheet);
        m_money = numberFormat("0.00");
        m_date = numberFormat("yyyy-mm-dd");
        m_time = numberFormat("yyyy-mm-dd hh:mm:ss");
    }
    bool created() const { return m_book && m_sheet; }
    // Goes on in a new worksheet ("Sheet2", ...) after the last row of the current one.
    void addSheet(const QString& name = {})
    {
        const QByteArray n = name.toUtf8();
        // An empty name passes nullptr, which lets the library choose the sheet's name.
        m_sheet = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : n.constData());
        if (!m_sheet)
            check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    bool ok() const { return m_status == LXW_NO_ERROR; }
    lxw_workbook* book() const { return m_book; }
    lxw_worksheet* sheet() const { return m_sheet; }
    void check(lxw_error e)
    {
        // Only the first error is kept, and later writes cannot overwrite it.
        if (e != LXW_NO_ERROR && m_status == LXW_NO_ERROR)
            m_status = e;
    }

    void writeText(lxw_row_t r, lxw_col_t c, const QString& text)
    {
        // The UTF-8 buffer lives until the end of the full expression, so it outlasts the call.
        check(worksheet_write_string(m_sheet, r, c, text.toUtf8().constData(), nullptr));
    }

    // Numbers as numbers, dates as dates, everything else as text.
    void writeCell(lxw_row_t r, lxw_col_t c, const SheetColumn& column, const QVariant& v)
    {
        switch (column.kind) {
        case SheetColumn::Kind::Money:
            // Money is stored as a whole count of hundredths: 12345 is written as 123.45 under the
            // format 0.00.
            check(worksheet_write_number(m_sheet, r, c, double(v.toLongLong()) / 100.0, m_money));
            return;
        case SheetColumn::Kind::Number:
            // A negative decimals value means the default number format.
            check(worksheet_write_number(m_sheet, r, c, v.toDouble(),
                                         column.decimals >= 0 ? decimalFormat(column.decimals)
                                                              : nullptr));
            return;
        case SheetColumn::Kind::Date:
            if (const auto d = storedDate(v)) {
                lxw_datetime dt{d->date().year(),
                                uint8_t(d->date().month()),
                                uint8_t(d->date().day()),
                                uint8_t(d->time().hour()),
                                uint8_t(d->time().minute()),
                                double(d->time().second())};
                // A 10-character value gets the date format, and a 19-character value gets the
                // date and time format.
                check(worksheet_write_datetime(m_sheet, r, c, &dt,
                                               v.toString().size() == 10 ? m_date : m_time));
                return;
            }
            // a date column holding other text keeps the text
            break;
        case SheetColumn::Kind::Text:
            break;
        }
        writeText(r, c, v.toString());
    }

    // Closes the workbook; the first failure of the whole file, or none.
    lxw_error close()
    {
        const lxw_error closed = workbook_close(m_book);
        // Nulling m_book keeps the destructor from closing the workbook a second time.
        m_book = nullptr;
        // A failure during writing takes precedence over the result of closing.
        return ok() ? closed : m_status;
    }

    ~XlsxSheet()
    {
        // This closes the workbook when the writer returns before close(), for example on a failed
        // created().
        if (m_book)
            workbook_close(m_book);
    }

private:
    lxw_format* numberFormat(const char* code)
    {
        lxw_format* f = workbook_add_format(m_book);
        format_set_num_format(f, code);
        return f;
    }
    // "0.0000" for 4 decimals, one format per count.
    lxw_format* decimalFormat(int decimals)
    {
        // Formats are cached per count, so each count is made once.
        if (!m_decimals.contains(decimals))
            m_decimals.insert(
                decimals,
                numberFormat(decimals > 0 ? QByteArray("0." + QByteArray(decimals, '0')).constData()
                                          : "0"));
        return m_decimals.value(decimals);
    }

    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_money = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_time = nullptr;
    QHash<int, lxw_format*> m_decimals;
    lxw_error m_status = LXW_NO_ERROR;
};

bool writeXlsx(const QString& path, const QList<SheetColumn>& columns,
               const SheetWriter::RowSource& rows, QString* error)
{
    AtomicFile file(path, AtomicFile::Replace::RegularFile);
    if (!file.open())
        return fail(error, file.errorString());
    lxw_error status = LXW_NO_ERROR;
    {
        // Scoped so the workbook is closed before finish() commits the file.
        XlsxSheet sheet(file.temporaryPath());
        if (!sheet.created())
            return fail(error, QStringLiteral("无法创建文件：%1").arg(path));
        // With a title row the data starts on row 1, otherwise on row 0.
        const lxw_row_t first = titled(columns) ? 1 : 0;
        const auto writeTitles = [&] {
            for (int i = 0; first > 0 && i < columns.size(); ++i)
                sheet.writeText(0, lxw_col_t(i), columns.at(i).title);
        };
        writeTitles();
        lxw_row_t r = first;
        QVariantList row;
        // Writing stops at the first failure, and nothing more is read from `rows`.
        while (sheet.ok() && rows(row)) {
            // When the row index reaches the library's limit, the titles are repeated on a new
            // sheet and the rows go on from `first`.
            if (r >= LXW_ROW_MAX) {
                // a sheet holds 1 048 576 rows: the table goes on in the next one
                sheet.addSheet();
                if (!sheet.ok())
                    break;
                writeTitles();
                r = first;
            }
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = row.value(i);
                // Null or invalid values leave their cells empty.
                if (!v.isNull() && v.isValid())
                    sheet.writeCell(r, lxw_col_t(i), columns.at(i), v);
            }
            ++r;
        }
        // The status returned here is the first failure of the whole file.
        status = sheet.close();
    }
    return finish(file, status, path, error);
}

} // namespace

bool SheetWriter::write(const QString& path, const QList<SheetColumn>& columns,
                        const RowSource& rows, QString* error)
{
    // the name's extension decides the format; no other format is written under its name
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return writeCsv(path, columns, rows, error);
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return writeXlsx(path, columns, rows, error);
    return fail(
        error,
        QStringLiteral("文件名须以 .xlsx 或 .csv 结尾：%1").arg(QDir::toNativeSeparators(path)));
}

namespace {
// Greys and patterns that stay apart when printed in black and white.
constexpr lxw_color_t SeriesColours[] = {0x1F4E79, 0xA6A6A6, 0x595959, 0xD9D9D9, 0x2E75B6, 0x7F7F7F};
// Series s takes colour and pattern number s % 6, so the seventh series repeats the first.
constexpr uint8_t SeriesPatterns[] = {LXW_CHART_PATTERN_NONE,
                                      LXW_CHART_PATTERN_WIDE_UPWARD_DIAGONAL,
                                      LXW_CHART_PATTERN_NONE,
                                      LXW_CHART_PATTERN_SMALL_CHECK,
                                      LXW_CHART_PATTERN_DARK_HORIZONTAL,
                                      LXW_CHART_PATTERN_LARGE_CONFETTI};

uint8_t chartType(ChartWorkbook::Chart::Type t)
{
    switch (t) {
    case ChartWorkbook::Chart::Type::StackedColumns:
        return LXW_CHART_COLUMN_STACKED;
    case ChartWorkbook::Chart::Type::Columns:
        return LXW_CHART_COLUMN;
    case ChartWorkbook::Chart::Type::Bars:
        return LXW_CHART_BAR;
    case ChartWorkbook::Chart::Type::Line:
        return LXW_CHART_LINE;
    case ChartWorkbook::Chart::Type::Pie:
        return LXW_CHART_PIE;
    }
    // The fallback when a type value is none of the listed cases.
    return LXW_CHART_COLUMN;
}
} // namespace

bool ChartWorkbook::write(const QString& path, const QList<Table>& tables, QString* error)
{
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return fail(error, QStringLiteral("文件名须以 .xlsx 结尾：%1").arg(QDir::toNativeSeparators(path)));
    // A call with no tables fails before any file is opened.
    if (tables.isEmpty())
        return fail(error, QStringLiteral("没有可导出的数据"));
    AtomicFile file(path, AtomicFile::Replace::RegularFile);
    if (!file.open())
        return fail(error, file.errorString());
    lxw_error status = LXW_NO_ERROR;
    {
        // Chart mode avoids constant memory. The first sheet takes the first table's name.
        XlsxSheet book(file.temporaryPath(), true, tables.first().sheet);
        if (!book.created())
            return fail(error, QStringLiteral("无法创建文件：%1").arg(path));
        // chart texts must live until the workbook is closed
        QList<QByteArray> texts;
        auto text = [&](const QString& t) {
            texts << t.toUtf8();
            return texts.last().constData();
        };
        for (int n = 0; n < tables.size() && book.ok(); ++n) {
            const Table& table = tables.at(n);
            if (n > 0)
                book.addSheet(table.sheet);
            if (!book.ok())
                break;
            lxw_worksheet* sheet = book.sheet();
            // The name is taken from the library's sheet, so chart ranges also work when the
            // library chose the name.
            const QByteArray sheetName = QByteArray(sheet->name);
            lxw_row_t r = 0;
            // A heading takes row 0 and pushes the column titles down to row 1.
            if (!table.heading.isEmpty())
                book.writeText(r++, 0, table.heading);
            const lxw_row_t titles = r;
            for (int i = 0; i < table.columns.size(); ++i) {
                book.writeText(titles, lxw_col_t(i), table.columns.at(i).title);
                // The first column is given width 18 and the others 14.
                book.check(worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i),
                                                i == 0 ? 18 : 14, nullptr));
            }
            // r is increased before each row, so data starts right under the titles.
            for (const QVariantList& row : table.rows) {
                ++r;
                for (int i = 0; i < table.columns.size(); ++i) {
                    const QVariant v = row.value(i);
                    if (!v.isNull() && v.isValid())
                        book.writeCell(r, lxw_col_t(i), table.columns.at(i), v);
                }
            }
            // the charts to the right of the table, each 20 rows high
            const lxw_col_t chartColumn = lxw_col_t(table.columns.size() + 1);
            lxw_row_t chartRow = 0;
            for (const Chart& c : table.charts) {
                // A negative row count means every row from firstRow to the end: with 10 rows and
                // firstRow 2, that is 8.
                const int count = c.rows < 0 ? int(table.rows.size()) - c.firstRow : c.rows;
                // Charts with no rows or no value columns are skipped and take no place.
                if (count <= 0 || c.valueColumns.isEmpty())
                    continue;
                lxw_chart* chart = workbook_add_chart(book.book(), chartType(c.type));
                if (!chart) {
                    book.check(LXW_ERROR_MEMORY_MALLOC_FAILED);
                    break;
                }
                chart_title_set_name(chart, text(c.title));
                // Chart ranges are sheet rows. With a heading, titles is 1, so firstRow 0 maps to
                // row 2.
                const lxw_row_t first = titles + 1 + lxw_row_t(c.firstRow);
                const lxw_row_t last = first + lxw_row_t(count) - 1;
                int s = 0;
                // Each value column becomes one series. Its categories come from categoryColumn,
                // and its name from that column's title cell.
                for (int column : c.valueColumns) {
                    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
                    chart_series_set_categories(series, sheetName.constData(), first,
                                                lxw_col_t(c.categoryColumn), last,
                                                lxw_col_t(c.categoryColumn));
                    chart_series_set_values(series, sheetName.constData(), first,
                                            lxw_col_t(column), last, lxw_col_t(column));
                    chart_series_set_name_range(series, sheetName.constData(), titles,
                                                lxw_col_t(column));
                    // Pie slices are labelled with their percentage, with leader lines.
                    if (c.type == Chart::Type::Pie) {
                        chart_series_set_labels(series);
                        chart_series_set_labels_percentage(series);
                        chart_series_set_labels_leader_line(series);
                    } else if (c.type == Chart::Type::Line) {
                        // Lines cycle through the colours, and every odd series is dashed.
                        lxw_chart_line line{};
                        line.color = SeriesColours[s % 6];
                        line.width = 2.25;
                        line.dash_type = uint8_t(s % 2 ? LXW_CHART_LINE_DASH_DASH
                                                       : LXW_CHART_LINE_DASH_SOLID);
                        chart_series_set_line(series, &line);
                    } else {
                        lxw_chart_pattern pattern{};
                        pattern.type = SeriesPatterns[s % 6];
                        pattern.fg_color = SeriesColours[s % 6];
                        pattern.bg_color = 0xFFFFFF;
                        // An entry with no pattern gets a solid fill. Every series of this kind
                        // has a thin black border.
                        if (pattern.type == LXW_CHART_PATTERN_NONE) {
                            lxw_chart_fill fill{};
                            fill.color = SeriesColours[s % 6];
                            chart_series_set_fill(series, &fill);
                        } else {
                            chart_series_set_pattern(series, &pattern);
                        }
                        lxw_chart_line border{};
                        border.color = 0x000000;
                        border.width = 0.75;
                        chart_series_set_line(series, &border);
                    }
                    ++s;
                }
                if (c.type == Chart::Type::Bars)
                    chart_axis_set_reverse(chart->y_axis);
                chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
                lxw_chart_options options{};
                options.x_scale = 1.6;
                options.y_scale = 1.3;
                // Charts are scaled 1.6 by 1.3. Each next chart starts 21 rows lower.
                book.check(worksheet_insert_chart_opt(sheet, chartRow, chartColumn, chart, &options));
                chartRow += 21;
            }
        }
        status = book.close();
    }
    return finish(file, status, path, error);
}
