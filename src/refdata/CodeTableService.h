#pragma once

#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"

#include <QList>
#include <QString>
#include <QVariantList>

// The three lists of names other tables refer to by their text: person categories (rylb),
// hospital types (yylx) and expense types (fylx). One description per list; one service.
struct CodeTable
{
    // A table whose rows name an entry: while one does, the entry cannot be deleted.
    struct Referrer
    {
        QString table;
        QString column;
        QString refusal;
    };
    QString table;
    QString keyColumn;
    QString nameColumn;
    QString word;        // "人员类别": captions, messages and log lines are built from it
    QString screenClass; // "TFrmKhlxgl"
    QString dialogClass; // "TFrmKhlxTj"
    QString screenCaption;
    QString nameLabel;
    QList<Referrer> referrers;
    bool paintedCells = false;

    static const CodeTable& personCategories();
    static const CodeTable& hospitalTypes();
    static const CodeTable& expenseTypes();
};

namespace CodeTableService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// Key, name and description, each centred.
QList<GridColumn> columns(const CodeTable& t);
ListQuery list(const CodeTable& t);
void logOpened(const CodeTable& t);
// The name and description entered in the dialog, checked ("name" or "description" gets the
// focus of a refusal).
ServiceOutcome check(const CodeTable& t, const QString& name, const QString& description);
// Inserts an entry; `newKey` receives its key.
ServiceOutcome add(const CodeTable& t, const QString& name, const QString& description,
                   qint64* newKey = nullptr);
ServiceOutcome modify(const CodeTable& t, qint64 key, const QString& name,
                      const QString& description);
// The refusal while another table names the entry, or done.
ServiceOutcome checkUnused(const CodeTable& t, const QString& name);
// The question asked before deleting.
QString deleteQuestion(const CodeTable& t, const QString& name);
// Deletes the entry with this key: its name is read by the key, the in-use tests run again
// inside the transaction, and only that row goes.
ServiceOutcome remove(const CodeTable& t, qint64 key);
} // namespace CodeTableService
