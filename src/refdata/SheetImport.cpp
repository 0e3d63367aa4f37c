#include "refdata/SheetImport.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "sheets/SheetReader.h"
#include "sheets/SheetValues.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>

namespace {
// A stored or already accepted holder of a key.
struct Holder
{
    qint64 id = 0;    // stored record, 0 for a new row of this sheet
    qint64 unit = 0;  // its unit, when the table has one
    int pending = -1; // index of the accepted row that writes it, -1 when none yet
    int row = 0;      // the sheet row that holds it (new rows)
};

// An accepted row: where it goes and its values in one string, each value preceded by its
// length + 1 (0 for NULL), which keeps tens of thousands of rows small until they are written
// and holds any character a cell may hold.
struct Pending
{
    int row = 0;
    qint64 id = 0; // 0: insert
    QString values;
};

QString pack(const QStringList& values)
{
    qsizetype size = 0;
    for (const QString& v : values)
        size += v.size() + 1;
    QString out;
    out.reserve(size);
    for (const QString& v : values) {
        // every value fits its column (at most a few hundred characters) or is a number
        Q_ASSERT(v.size() < 0xffff);
        out += v.isNull() ? QChar(0) : QChar(char16_t(v.size() + 1));
        out += v;
    }
    return out;
}

// Binds the packed values to the statement's first placeholders, in field order; the text of
// field `nameField` goes to `name`.
void bindPacked(QSqlQuery& q, const QString& packed, const QList<SheetImport::Field>& fields,
                int nameField, QString* name)
{
    qsizetype pos = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const int length = packed.at(pos++).unicode();
        if (length == 0) {
            q.bindValue(i, QVariant());
            continue;
        }
        const QString v = packed.mid(pos, length - 1);
        pos += length - 1;
        if (i == nameField)
            *name = v;
        switch (fields.at(i).kind) {
        case SheetImport::Field::Kind::Ratio:
        case SheetImport::Field::Kind::Price:
            q.bindValue(i, QVariant::fromValue<qlonglong>(v.toLongLong()));
            break;
        default:
            q.bindValue(i, v);
            break;
        }
    }
}

qint64 power10(int n)
{
    qint64 f = 1;
    while (n-- > 0)
        f *= 10;
    return f;
}

QString scaledText(qint64 v, int scale)
{
    const qint64 f = power10(scale);
    QString frac = QString::number(v % f).rightJustified(scale, QLatin1Char('0'));
    return QString::number(v / f) + (scale ? QLatin1Char('.') + frac : QString());
}

// Reads and checks one row; the values in field order, or the reasons it is refused.
QStringList checkRow(const SheetRow& row, const QList<SheetImport::Field>& fields,
                     const QList<int>& at, const QList<const ColumnDef*>& columns,
                     QStringList* reasons)
{
    QStringList values;
    for (int i = 0; i < fields.size(); ++i) {
        const auto& f = fields.at(i);
        const SheetCell& cell = row.cell(at.at(i));
        const ColumnDef* col = columns.at(i);
        SheetValues::Value v;
        QString stored;
        switch (f.kind) {
        case SheetImport::Field::Kind::Text:
            v = SheetValues::text(cell, f.header);
            // the column's width counts characters, not UTF-16 units
            if (v.ok() && v.text.toUcs4().size() > col->width)
                v.reason = QStringLiteral("%1 \"%2\" 超过 %3 个字符")
                               .arg(f.header, SheetValues::quoted(v.text))
                               .arg(col->width);
            stored = v.text;
            break;
        case SheetImport::Field::Kind::Date:
            v = SheetValues::date(cell, f.header);
            stored = v.text;
            break;
        case SheetImport::Field::Kind::Ratio:
        case SheetImport::Field::Kind::Price: {
            qint64 scaled = 0;
            v = SheetValues::decimal(cell, f.header, col->scale, &scaled);
            if (!v.ok() || v.text.isEmpty())
                break;
            const qint64 limit = power10(col->width); // decimal(p,s) holds less than 10^p
            if (f.kind == SheetImport::Field::Kind::Ratio &&
                (scaled < 0 || scaled > power10(col->scale)))
                v.reason = QStringLiteral("%1 \"%2\" 不是 0 到 1 之间的比例").arg(f.header, v.text);
            else if (f.kind == SheetImport::Field::Kind::Price && scaled < 0)
                v.reason = QStringLiteral("%1 \"%2\" 是负数").arg(f.header, v.text);
            else if (scaled >= limit)
                v.reason = QStringLiteral("%1 \"%2\" 大于 %3")
                               .arg(f.header, v.text, scaledText(limit - 1, col->scale));
            stored = QString::number(scaled);
            break;
        }
        }
        if (!v.ok())
            *reasons << v.reason;
        else if (f.required && v.text.isEmpty())
            *reasons << QStringLiteral("%1 为空").arg(f.header);
        values << (stored.isEmpty() ? QString() : stored);
    }
    return values;
}

// The stored keys, trimmed, with their records (the lowest number where several share one).
QHash<QString, Holder> storedKeys(const SheetImport::Definition& definition)
{
    QHash<QString, Holder> keys;
    const QString unit =
        definition.unitColumn.isEmpty() ? QStringLiteral("0") : definition.unitColumn;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select %1, %2, %3 from %4 where %2 is not null order by %1")
                         .arg(definition.idColumn, definition.keyColumn, unit, definition.table));
    while (q.next()) {
        const QString key = q.value(1).toString().trimmed();
        if (!key.isEmpty() && !keys.contains(key))
            keys.insert(key, {q.value(0).toLongLong(), q.value(2).toLongLong(), -1, 0});
    }
    return keys;
}

bool keepGoing(const ImportOptions& o, ImportProgress::Phase phase, qint64 done, qint64 total)
{
    return !o.progress || o.progress({phase, done, total});
}
} // namespace

ImportReport SheetImport::run(const QString& path, const Definition& definition,
                              const ImportOptions& options)
{
    ImportReport report;
    report.dryRun = options.dryRun;
    const TableDef* table = Schema::table(definition.table);
    QString error;
    std::unique_ptr<SheetReader> reader = SheetReader::open(path, &error);
    if (!reader) {
        report.result = ImportReport::Result::Unreadable;
        report.error = error;
        return report;
    }
    SheetRow row;
    if (!reader->next(row)) {
        report.result = reader->error().isEmpty() ? ImportReport::Result::NoData
                                                  : ImportReport::Result::Unreadable;
        report.error = reader->error().isEmpty() ? QStringLiteral("工作表是空的") : reader->error();
        return report;
    }
    QStringList headers;
    for (const auto& f : definition.fields)
        headers << f.header;
    const auto found = SheetValues::findHeaders(row, headers, &error);
    if (!found) {
        report.result = ImportReport::Result::Unreadable;
        report.error = error;
        return report;
    }
    QList<int> at;
    QList<const ColumnDef*> columnDefs;
    int keyField = -1;
    int nameField = 0;
    for (int i = 0; i < definition.fields.size(); ++i) {
        at << found->value(definition.fields.at(i).header);
        columnDefs << table->column(definition.fields.at(i).column);
        if (definition.fields.at(i).column == definition.keyColumn)
            keyField = i;
        if (definition.fields.at(i).column == definition.nameColumn)
            nameField = i;
    }
    const qint64 targetUnit =
        definition.unitColumn.isEmpty()
            ? 0
            : definition.fixedValues.value(definition.fixedColumns.indexOf(definition.unitColumn))
                  .toLongLong();

    QHash<QString, Holder> keys;
    try {
        keys = storedKeys(definition);
    } catch (const DatabaseError& e) {
        report.result = ImportReport::Result::WriteFailed;
        report.error = e.text();
        return report;
    }

    // Reading and checking: nothing is written yet.
    QList<Pending> pending;
    int rowsSeen = 0;
    bool stopped = false;
    while (reader->next(row)) {
        if ((++rowsSeen & 63) == 0 && !keepGoing(options, ImportProgress::Phase::Checking,
                                                 reader->progressDone(), reader->progressTotal())) {
            report.result = ImportReport::Result::Cancelled;
            report.added = report.updated = report.skipped = 0;
            return report;
        }
        QStringList reasons;
        QStringList values = checkRow(row, definition.fields, at, columnDefs, &reasons);
        if (reasons.isEmpty() && definition.refuse)
            reasons = definition.refuse(values);
        if (!reasons.isEmpty()) {
            report.refused << ImportRefusal{row.number, reasons.join(QStringLiteral("; "))};
            continue;
        }
        if (definition.remark)
            for (const QString& remark : definition.remark(values))
                report.remarks << ImportRefusal{row.number, remark};
        if (definition.complete)
            definition.complete(values);
        const QString key = values.at(keyField);
        auto holder = key.isEmpty() ? keys.end() : keys.find(key);
        if (holder == keys.end()) {
            if (!key.isEmpty())
                keys.insert(key, {0, targetUnit, int(pending.size()), row.number});
            pending << Pending{row.number, 0, pack(values)};
            ++report.added;
            continue;
        }
        ImportDuplicate d;
        d.row = row.number;
        d.key = key;
        d.existingId = holder->id;
        d.earlierRow = holder->row;
        if (!definition.unitColumn.isEmpty() && holder->id && holder->unit != targetUnit) {
            d.movesUnit = true;
            d.fromUnit = holder->unit;
            try {
                d.fromUnitName = QueryScalar(QStringLiteral("select dwmc from dwxx where idbh = ?"),
                                             {holder->unit})
                                     .toString();
            } catch (const DatabaseError&) {
                // the question then names the unit by its number only
            }
        }
        if (definition.describe)
            definition.describe(d);
        const DuplicateAnswer answer =
            options.onDuplicate ? options.onDuplicate(d) : DuplicateAnswer::Stop;
        if (answer == DuplicateAnswer::Stop) {
            report.result = ImportReport::Result::Stopped;
            report.stoppedAt = d;
            stopped = true;
            break;
        }
        if (answer == DuplicateAnswer::Skip) {
            ++report.skipped;
            continue;
        }
        ++report.updated;
        if (holder->pending >= 0) { // the later row replaces the earlier one's values
            pending[holder->pending].values = pack(values);
            pending[holder->pending].row = row.number;
        } else {
            holder->pending = int(pending.size());
            pending << Pending{row.number, holder->id, pack(values)};
        }
        holder->row = row.number;
        holder->unit = targetUnit;
    }
    if (!stopped && !reader->error().isEmpty()) {
        // a file damaged part way: nothing of it is imported
        report = ImportReport{};
        report.dryRun = options.dryRun;
        report.result = ImportReport::Result::Unreadable;
        report.error = reader->error();
        return report;
    }
    if (!stopped && rowsSeen == 0) {
        report.result = ImportReport::Result::NoData;
        report.error = QStringLiteral("工作表的标题行下面没有数据");
        return report;
    }
    if (options.dryRun || pending.isEmpty())
        return report;

    // Writing: one transaction, so that a failure or a killed process leaves nothing.
    QStringList columns;
    for (const auto& f : definition.fields)
        columns << f.column;
    columns << definition.fixedColumns;
    QStringList marks;
    QStringList sets;
    for (const auto& c : columns) {
        marks << QStringLiteral("?");
        sets << c + QStringLiteral(" = ?");
    }
    const qint64 total = pending.size();
    qint64 done = 0;
    int current = 0;
    try {
        // the statements outlive the transaction: PostgreSQL cannot free them in an aborted one
        QSqlQuery insert(Database::connection());
        QSqlQuery update(Database::connection());
        Transaction tx;
        if (!insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(definition.table, columns.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", ")))) ||
            !update.prepare(
                QStringLiteral("update %1 set %2 where %3 = ?")
                    .arg(definition.table, sets.join(QStringLiteral(", ")), definition.idColumn)))
            throw DatabaseError(insert.lastError().text() + update.lastError().text());
        for (const Pending& p : pending) {
            current = p.row;
            QSqlQuery& q = p.id ? update : insert;
            QString name;
            bindPacked(q, p.values, definition.fields, nameField, &name);
            const int fixedAt = int(definition.fields.size());
            for (int i = 0; i < definition.fixedValues.size(); ++i)
                q.bindValue(fixedAt + i, definition.fixedValues.at(i));
            if (p.id)
                q.bindValue(fixedAt + int(definition.fixedValues.size()), p.id);
            if (!q.exec()) {
                report.failedName = name;
                throw DatabaseError(q.lastError().databaseText().isEmpty()
                                        ? q.lastError().text()
                                        : q.lastError().databaseText());
            }
            if ((++done & 255) == 0 &&
                !keepGoing(options, ImportProgress::Phase::Writing, done, total)) {
                report.result = ImportReport::Result::Cancelled;
                report.added = report.updated = report.skipped = 0;
                return report; // the transaction rolls back
            }
        }
        // the rows and the line saying which file gave how many commit together
        WriteOperationLogInTransaction(
            QStringLiteral("%1：%2：").arg(definition.logTitle, QFileInfo(path).fileName()) +
            report.counts());
        tx.commit();
    } catch (const DatabaseError& e) {
        report.result = ImportReport::Result::WriteFailed;
        report.error = e.text();
        report.failedRow = current;
        report.added = report.updated = 0;
        return report;
    }
    keepGoing(options, ImportProgress::Phase::Writing, total, total);
    return report;
}
