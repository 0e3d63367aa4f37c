#include "refdata/SheetImport.h"

#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "sheets/SheetReader.h"
#include "sheets/SheetValues.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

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

// The packed values in field order: null, a text, or for a ratio or price the scaled integer.
void unpack(const QString& packed, const QList<SheetImport::Field>& fields, QVariantList& values)
{
    qsizetype pos = 0;
    for (const SheetImport::Field& f : fields) {
        const int length = packed.at(pos++).unicode();
        if (length == 0) {
            values << QVariant();
            continue;
        }
        const QString v = packed.mid(pos, length - 1);
        pos += length - 1;
        if (f.kind == SheetImport::Field::Kind::Ratio || f.kind == SheetImport::Field::Kind::Price)
            values << QVariant::fromValue<qlonglong>(v.toLongLong());
        else
            values << v;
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
            // the column's width counts characters, not UTF-16 units (never fewer)
            if (v.ok() && v.text.size() > col->width && v.text.toUcs4().size() > col->width)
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
// Room is made at once for as many keys again from the sheet: growing the table rehashes
// every key.
QHash<QString, Holder> storedKeys(const SheetImport::Definition& definition)
{
    QHash<QString, Holder> keys;
    keys.reserve(2 * QueryScalar(QStringLiteral("select count(*) from %1 where %2 is not null")
                                     .arg(definition.table, definition.keyColumn))
                         .toLongLong() +
                 1024);
    const QString unit =
        definition.unitColumn.isEmpty() ? QStringLiteral("0") : definition.unitColumn;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select %1, %2, %3 from %4 where %2 is not null order by %1")
                         .arg(definition.idColumn, definition.keyColumn, unit, definition.table));
    while (q.next()) {
        const QString key = q.value(1).toString().trimmed();
        if (key.isEmpty())
            continue;
        Holder& holder = keys[key]; // stored numbers start at 1
        if (!holder.id)
            holder = {q.value(0).toLongLong(), q.value(2).toLongLong(), -1, 0};
    }
    return keys;
}

// The sheet read on a thread of its own, a bounded number of rows ahead of the checking, so
// that parsing the file and checking its rows run on two cores at once. The reader is opened,
// used and destroyed on that thread (the .xls reader's process belongs to the thread that
// started it). The same calls as a SheetReader, made from one thread.
class RowFeed
{
public:
    explicit RowFeed(const QString& path) : m_path(path)
    {
        m_thread.reset(QThread::create([this] { read(); }));
        m_thread->start();
    }
    ~RowFeed()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            m_changed.wakeAll();
        }
        m_thread->wait();
    }
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // The next row that holds anything; false at the end of the sheet or when the file could
    // not be opened or read (error() then says why).
    bool next(SheetRow& row)
    {
        while (m_at >= m_block.rows.size()) {
            if (m_block.last)
                return false;
            QMutexLocker lock(&m_mutex);
            while (m_blocks.isEmpty())
                m_changed.wait(&m_mutex);
            m_block = m_blocks.takeFirst();
            m_at = 0;
            m_changed.wakeAll();
        }
        row = std::move(m_block.rows[m_at++]);
        return true;
    }
    QString error() const { return m_block.error; }
    qint64 progressDone() const { return m_block.done; }
    qint64 progressTotal() const { return m_block.total; }

private:
    static constexpr qsizetype BlockRows = 256;
    static constexpr qsizetype MaxAheadBlocks = 32; // some 8 000 rows, a few MB

    struct Block
    {
        QList<SheetRow> rows;
        qint64 done = 0;
        qint64 total = 0;
        bool last = false;
        QString error;
    };

    void read()
    {
        QString error;
        std::unique_ptr<SheetReader> reader = SheetReader::open(m_path, &error);
        Block block;
        for (SheetRow row; reader && reader->next(row); row = SheetRow()) {
            block.rows << std::move(row);
            // the header row goes alone, so that the checking can start at once
            if (block.rows.size() >= BlockRows || !m_started) {
                m_started = true;
                block.done = reader->progressDone();
                block.total = reader->progressTotal();
                if (!push(std::move(block)))
                    return;
                block = Block();
            }
        }
        block.last = true;
        block.error = reader ? reader->error() : error;
        if (reader) {
            block.done = reader->progressDone();
            block.total = reader->progressTotal();
        }
        push(std::move(block));
    }

    // Hands a block over, waiting while the checking is far enough behind; false when it
    // stopped taking rows.
    bool push(Block&& block)
    {
        QMutexLocker lock(&m_mutex);
        while (m_blocks.size() >= MaxAheadBlocks && !m_stop)
            m_changed.wait(&m_mutex);
        if (m_stop)
            return false;
        m_blocks << std::move(block);
        m_changed.wakeAll();
        return true;
    }

    const QString m_path;
    std::unique_ptr<QThread> m_thread;
    QMutex m_mutex;
    QWaitCondition m_changed;
    QList<Block> m_blocks; // read, not yet taken
    bool m_stop = false;
    bool m_started = false; // reading thread only
    Block m_block;          // checking thread only: the block being taken
    qsizetype m_at = 0;
};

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
    auto reader = std::make_unique<RowFeed>(path);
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
    reader.reset(); // its thread ends
    if (options.dryRun || pending.isEmpty())
        return report;

    // Writing: one transaction, so that a failure or a killed process leaves nothing. The new
    // rows go in together, in sheet order (so their numbers follow the sheet), then the stored
    // records the sheet updates.
    QStringList columns;
    for (const auto& f : definition.fields)
        columns << f.column;
    columns << definition.fixedColumns;
    QList<qsizetype> inserts;
    QList<qsizetype> updates;
    for (qsizetype i = 0; i < pending.size(); ++i)
        (pending.at(i).id ? updates : inserts) << i;
    // the values of pending row `at`, the fixed ones after them, and a stored record's number
    auto valuesOf = [&](qsizetype at, QVariantList& values) {
        const Pending& p = pending.at(at);
        unpack(p.values, definition.fields, values);
        values << definition.fixedValues;
        if (p.id)
            values << p.id;
    };
    const qint64 total = pending.size();
    int current = 0;
    try {
        Transaction tx;
        const QList<qsizetype>* part = &inserts; // the part being written
        qsizetype refused = -1;                  // its row the database refused
        auto rowOf = [&](qsizetype i, QVariantList& values) { valuesOf(part->at(i), values); };
        auto progress = [&](qsizetype done) {
            const qint64 before = part == &inserts ? 0 : inserts.size();
            return keepGoing(options, ImportProgress::Phase::Writing, before + done, total);
        };
        bool written;
        try {
            written = BulkWrite::insert(definition.table, columns, inserts.size(), rowOf, progress,
                                        &refused);
            if (written) {
                part = &updates;
                written = BulkWrite::update(definition.table, columns, definition.idColumn,
                                            updates.size(), rowOf, progress, &refused);
            }
        } catch (const DatabaseError&) {
            if (refused >= 0) {
                QVariantList values;
                valuesOf(part->at(refused), values);
                current = pending.at(part->at(refused)).row;
                report.failedName = values.at(nameField).toString();
            }
            throw;
        }
        if (!written) {
            report.result = ImportReport::Result::Cancelled;
            report.added = report.updated = report.skipped = 0;
            return report; // the transaction rolls back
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
