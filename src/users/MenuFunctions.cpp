/*
 * Keeps table gn, the numbered list of menu functions, and table yhgn, their grants to operators,
 * in step with the menu that MenuCatalog describes. A rebuild empties both tables and renumbers
 * the items. Granting copies whatever gn holds at that moment, so grants made before a rebuild are
 * deleted by it. Adding new functions only appends the listed items an older gn lacks and leaves
 * existing numbers and grants alone.
 */
#include "users/MenuFunctions.h"

#include "db/Database.h"
#include "users/MenuCatalog.h"

void RebuildMenuFunctions()
{
    RunScratchSql(QStringLiteral("delete from gn"));
    RunScratchSql(QStringLiteral("delete from yhgn"));
    // The counter runs across all top-level menus: with tops of 3 and 4 items, the second top's
    // items get numbers 4 to 7.
    int counter = 0;
    for (const auto& top : MenuCatalog::mainMenu())
        for (const auto& item : top.items)
            RunScratchSql(
                QStringLiteral("insert into gn (bh, mk, cd, mkms, cdms) values (?, ?, ?, ?, ?)"),
                {++counter, top.name, item.name, top.caption, item.caption});
}

void GrantAllMenuFunctions(int operatorId)
{
    RunScratchSql(QStringLiteral("insert into yhgn (yhbh, gnbh) select ?, bh from gn order by bh"),
                  {operatorId});
}

namespace {
bool listed(const QString& item)
{
    return QueryScalar(QStringLiteral("select count(*) from gn where cd = ?"), {item}).toInt() > 0;
}
} // namespace

void AddNewMenuFunctions()
{
    // the items added to the menu after databases were in use
    static const QStringList added{QStringLiteral("N58"), QStringLiteral("N59")};
    for (const auto& top : MenuCatalog::mainMenu())
        for (const auto& item : top.items) {
            if (!added.contains(item.name) || listed(item.name))
                continue;
            try {
                Transaction t;
                // The number is worked out inside the insert from max(bh), so an empty gn gives 1
                // and a gn numbered up to 57 gives 58; the not exists condition makes a repeated
                // insert write nothing.
                RunScratchSql(QStringLiteral("insert into gn (bh, mk, cd, mkms, cdms) "
                                             "select m + 1, ?, ?, ?, ? from "
                                             "(select coalesce(max(bh), 0) as m from gn) h "
                                             "where not exists (select 1 from gn where cd = ?)"),
                              {top.name, item.name, top.caption, item.caption, item.name});
                t.commit();
            } catch (const DatabaseError&) {
                // another login added it at the same moment under the same number
                if (!listed(item.name))
                    throw;
            }
        }
}
