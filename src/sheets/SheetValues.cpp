/*
 * Turns the cells a SheetReader hands out into the text, date or scaled decimal that an import
 * column takes, or into a refusal message. text() is the base. date() and decimal() fall back on
 * it for error cells and over-long texts, so those refusals read the same wherever they arise.
 * Number cells go through numberText, which keeps every digit the file wrote. scaleDecimal does
 * the rounding on decimal text rather than on a double. findHeaders reads the header row through
 * text(), passing an empty column name.
 */
#include "sheets/SheetValues.h"

#include <QRegularExpression>
#include <cmath>

namespace {
// The message has the shape column "value" why, with the value shortened by quoted(). The text
// part stays empty, and a non-empty reason makes ok() false.
SheetValues::Value refused(const QString& column, const QString& shown, const QString& why)
{
    return {{}, QStringLiteral("%1 \"%2\" %3").arg(column, SheetValues::quoted(shown), why)};
}

// The digits of a number as the file writes it; nothing when a whole number has more
// significant digits than the file can hold.
std::optional<QString> numberText(const QString& raw)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression fixed(QStringLiteral("^[+-]?\\d+\\.0*$"));
    // A leading plus is dropped, so "+12" comes back as "12". A minus stays.
    QString s = raw.trimmed();
    if (s.startsWith(QLatin1Char('+')))
        s.remove(0, 1);
    if (whole.match(s).hasMatch())
        return s; // the file holds every digit
    // A fixed form with only zeros after the point is cut there: "12.000" and "12." both give
    // "12".
    if (fixed.match(s).hasMatch())
        return s.left(s.indexOf(QLatin1Char('.')));
    // Any other shape, such as an exponent or a real fraction, goes through a double.
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    // "1.5E+3" is whole and gives "1500". "3.3E+17" is whole but at least 1e15, so it gives
    // nothing.
    if (d == std::floor(d)) {
        if (std::fabs(d) >= 1e15)
            return std::nullopt; // a double keeps 15 digits: the rest of the number is gone
        return QString::number(qint64(d));
    }
    // a fraction: the 15 digits a spreadsheet shows, without trailing zeros or exponent
    QString t = QString::number(d, 'f', qMax(0, 14 - int(std::floor(std::log10(std::fabs(d))))));
    // The decimals asked for are 14 minus the exponent. For 0.15, floor(log10) is -1, so 15
    // decimals give "0.150000000000000", which is trimmed here to "0.15".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// A date shows its time only when it is not midnight. Every other kind shows its text trimmed, so
// a Number shows as the file writes it.
QString shownText(const SheetCell& c)
{
    switch (c.kind) {
    case SheetCell::Kind::Date:
        return c.date.toString(c.date.time() == QTime(0, 0)
                                   ? QStringLiteral("yyyy-MM-dd")
                                   : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return c.text.trimmed();
    }
}

std::optional<QDate> dateFromText(const QString& text)
{
    // The separator must be the same both times (backreference \2), so "2024-03/01" fails. An
    // optional time after a space or T is matched and then ignored.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?:[ "
                       "T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression chinese(
        QStringLiteral("^(\\d{4})\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日$"));
    QRegularExpressionMatch m = separated.match(text);
    int y = 0, mo = 0, d = 0;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else if ((m = compact.match(text)).hasMatch() || (m = chinese.match(text)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    // QDate rejects a day or month that does not exist, such as 13 or 45; years before 1800 are
    // refused as well.
    const QDate date(y, mo, d);
    if (!date.isValid() || y < 1800)
        return std::nullopt;
    return date;
}

// "12.345" scaled by 10^scale, rounded half away from zero; nothing when too large.
std::optional<qint64> scaleDecimal(const QString& text, int scale)
{
    // Either digit part may be empty, but not both: ".5" and "5." pass, while "." fails and so
    // does "1e5".
    static const QRegularExpression shape(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto m = shape.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    QString intPart = m.captured(2);
    // Leading zeros are stripped, so the 15-digit limit counts only significant digits: "00012"
    // counts as 2.
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    const QString frac = m.captured(3);
    if (intPart.size() > 15)
        return std::nullopt;
    qint64 v = intPart.toLongLong();
    // The first `scale` fraction digits are taken, padded with zeros. For "12.345" at scale 2 this
    // gives 1234, and the third digit 5 then rounds it to 1235.
    for (int i = 0; i < scale; ++i)
        v = v * 10 + (i < frac.size() ? frac.at(i).digitValue() : 0);
    if (frac.size() > scale && frac.at(scale).digitValue() >= 5)
        ++v;
    // The sign is applied after the magnitude is rounded, so "-12.345" gives -1235, which is half
    // away from zero.
    return m.captured(1) == QLatin1String("-") ? -v : v;
}
} // namespace

QString SheetValues::quoted(const QString& value)
{
    if (value.size() <= SheetLimits::QuotedChars)
        return value;
    qsizetype cut = SheetLimits::QuotedChars;
    if (value.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return value.left(cut) + QStringLiteral("…");
}

SheetValues::Value SheetValues::text(const SheetCell& cell, const QString& column)
{
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        return {};
    case SheetCell::Kind::Error:
        return refused(column, cell.text, QStringLiteral("是工作表中的错误值（公式无法计算）"));
    case SheetCell::Kind::Text:
        // The length check runs on the untrimmed text, which is the length the reader passed on.
        if (cell.text.size() > SheetLimits::MaxCellText)
            return refused(column, cell.text.trimmed(),
                           QStringLiteral("超过 %1 个字符").arg(SheetLimits::MaxCellText));
        // an escaped _x0000_ of an .xlsx: no database column holds it
        if (cell.text.contains(QChar(0)))
            return refused(column, QString(cell.text).replace(QChar(0), QChar(0xFFFD)).trimmed(),
                           QStringLiteral("含有无法保存的空字符（NUL）"));
        return {cell.text.trimmed(), {}};
    case SheetCell::Kind::Boolean:
        // A Boolean goes out as "TRUE" or "FALSE", as the reader set it.
        return {cell.text, {}};
    case SheetCell::Kind::Date:
        return {shownText(cell), {}};
    case SheetCell::Kind::Number:
        if (const auto t = numberText(cell.text))
            return {*t, {}};
        return refused(column, cell.text,
                       QStringLiteral("是超过 15 位的数字，文件已不能精确保存；请以文本格式存放"));
    }
    return {};
}

SheetValues::Value SheetValues::date(const SheetCell& cell, const QString& column)
{
    // A date cell gives only its date part, and any time is dropped.
    if (cell.kind == SheetCell::Kind::Date) {
        if (!cell.date.isValid())
            return refused(column, shownText(cell), QStringLiteral("不是日期"));
        return {cell.date.date().toString(Qt::ISODate), {}};
    }
    // Every other kind is read as text first. Errors and over-long texts keep text()'s reason, and
    // a blank cell comes back blank.
    const Value t = text(cell, column);
    if (!t.ok() || t.text.isEmpty())
        return t;
    if (const auto d = dateFromText(t.text))
        return {d->toString(Qt::ISODate), {}};
    return refused(column, t.text, QStringLiteral("不是日期"));
}

SheetValues::Value SheetValues::decimal(const SheetCell& cell, const QString& column, int scale,
                                        qint64* scaled)
{
    QString number;
    QString shown; // the number as the sheet shows it
    // `scaled` is written only on success with a number. For a blank cell it keeps whatever value
    // it had before.
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        return {};
    case SheetCell::Kind::Error:
        return text(cell, column);
    case SheetCell::Kind::Date:
    case SheetCell::Kind::Boolean:
        return refused(column, shownText(cell), QStringLiteral("不是数字"));
    case SheetCell::Kind::Text:
        if (cell.text.size() > SheetLimits::MaxCellText)
            return text(cell, column);
        // A text cell is scaled from what was typed, so "1,234" or "15%" fails scaleDecimal and is
        // refused.
        number = shown = cell.text.trimmed();
        if (number.isEmpty())
            return {};
        break;
    case SheetCell::Kind::Number: {
        bool ok = false;
        // A number cell is printed as plain decimals with 15 significant digits. The 1e-300 keeps
        // log10 finite for 0, which then gets 14 decimals. For 3.3E+17 the count is 14-17 = -3,
        // bounded up to 0, giving "330000000000000000".
        const double d = cell.text.toDouble(&ok);
        if (!ok)
            return refused(column, cell.text, QStringLiteral("不是数字"));
        // the 15 significant digits the file holds, as plain decimal text
        number = QString::number(
            d, 'f', qBound(0, 14 - int(std::floor(std::log10(std::fabs(d) + 1e-300))), 30));
        // The shown text falls back on the raw text when numberText gives nothing.
        shown = numberText(cell.text).value_or(cell.text);
        break;
    }
    }
    const auto v = scaleDecimal(number, scale);
    if (!v)
        return refused(column, shown, QStringLiteral("不是数字"));
    *scaled = *v;
    return {shown, {}};
}

std::optional<QHash<QString, int>>
SheetValues::findHeaders(const SheetRow& header, const QStringList& required, QString* error)
{
    // The first column that holds a name wins over any later duplicate. A header cell that text()
    // refuses comes back with empty text and is skipped, like a blank one.
    QHash<QString, int> found;
    for (int c = 0; c < header.cells.size(); ++c) {
        const QString name = text(header.cell(c), QString()).text;
        if (!name.isEmpty() && !found.contains(name))
            found.insert(name, c);
    }
    QStringList missing;
    // The missing names are listed in the order of `required`.
    for (const QString& r : required)
        if (!found.contains(r))
            missing << r;
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("第一行缺少列：%1").arg(missing.join(QStringLiteral("、")));
        return std::nullopt;
    }
    return found;
}
