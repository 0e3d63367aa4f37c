#include "sheets/XlsFile.h"

#include <QFile>
#include <QLocale>
#include <freexl.h>

namespace {
SheetCell cellOf(const FreeXL_CellValue& v)
{
    SheetCell cell;
    switch (v.type) {
    case FREEXL_CELL_INT:
        cell = SheetCell::numberCell(QString::number(v.value.int_value));
        break;
    case FREEXL_CELL_DOUBLE:
        // the shortest text that reads back as the same double
        cell = SheetCell::numberCell(
            QString::number(v.value.double_value, 'g', QLocale::FloatingPointShortest));
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell = SheetCell::textCell(QString::fromUtf8(v.value.text_value));
        break;
    case FREEXL_CELL_DATE:
        cell = SheetCell::dateCell(
            QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate),
                      QTime(0, 0), Qt::UTC));
        break;
    case FREEXL_CELL_DATETIME: {
        const QString t = QString::fromLatin1(v.value.text_value);
        cell = SheetCell::dateCell(
            QDateTime(QDate::fromString(t.left(10), Qt::ISODate),
                      QTime::fromString(t.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC));
        break;
    }
    case FREEXL_CELL_TIME:
        cell = SheetCell::textCell(QString::fromLatin1(v.value.text_value));
        break;
    default:
        break;
    }
    if (cell.kind == SheetCell::Kind::Date && !cell.date.isValid())
        cell = SheetCell::textCell(QString::fromLatin1(v.value.text_value));
    return cell;
}

// Closes the workbook however reading ends.
struct Workbook
{
    const void* handle = nullptr;
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
};
} // namespace

bool XlsFile::read(const QString& path, const std::function<void(quint32)>& onTotal,
                   const std::function<void(const SheetRow&)>& onRow, QString* error)
{
    Workbook book;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &book.handle);
    if (rc != FREEXL_OK) {
        book.handle = nullptr;
        *error = QStringLiteral("the file is damaged or not an .xls workbook (code %1)").arg(rc);
        return false;
    }
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(book.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK) {
        *error = QStringLiteral("the workbook has no sheet that can be read");
        return false;
    }
    unsigned protectedBook = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &protectedBook) == FREEXL_OK &&
        protectedBook == FREEXL_BIFF_OBFUSCATED) {
        *error = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    onTotal(rows);
    SheetRow row;
    for (unsigned r = 0; r < rows; ++r) {
        row.number = int(r) + 1;
        row.cells.clear();
        bool blank = true;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(book.handle, r, c, &v) != FREEXL_OK) {
                *error = QStringLiteral("row %1: a cell cannot be read").arg(row.number);
                return false;
            }
            const SheetCell cell = cellOf(v);
            if (cell.kind != SheetCell::Kind::Empty) {
                if (row.cells.size() <= c)
                    row.cells.resize(c + 1);
                row.cells[c] = cell;
                blank = blank && cell.isBlank();
            }
        }
        if (!blank)
            onRow(row);
    }
    return true;
}
