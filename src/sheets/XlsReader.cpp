#include "sheets/XlsReader.h"

#include <QFile>
#include <freexl.h>

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsReader::open(const QString& path)
{
    const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (rc != FREEXL_OK) {
        m_handle = nullptr;
        return fail(
            QStringLiteral("the file is damaged or not an .xls workbook (code %1)").arg(rc));
    }
    if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &m_rows, &m_columns) != FREEXL_OK)
        return fail(QStringLiteral("the workbook has no sheet that can be read"));
    unsigned protectedBook = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &protectedBook) == FREEXL_OK &&
        protectedBook == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("the workbook is protected by a password"));
    return true;
}

bool XlsReader::next(SheetRow& row)
{
    while (m_handle && m_row < m_rows) {
        const unsigned r = m_row++;
        row.number = int(r) + 1;
        row.cells.clear();
        for (unsigned short c = 0; c < m_columns; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                return fail(QStringLiteral("row %1: a cell cannot be read").arg(row.number));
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
                cell = SheetCell::dateCell(QDateTime(
                    QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate),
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
            if (cell.kind != SheetCell::Kind::Empty) {
                if (row.cells.size() <= c)
                    row.cells.resize(c + 1);
                row.cells[c] = cell;
            }
        }
        if (!row.isBlank())
            return true;
    }
    return false;
}
