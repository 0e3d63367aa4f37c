/*
 * Tests how LayoutStore saves grid column layouts, reads them back and merges them with the
 * columns as designed. Each round trip writes a layout either into a named section of an INI file
 * or into the per-user store chosen by setUserStoreFile. It reads the layout back and passes it
 * with a designed list to merge, whose result decides order, visibility, width and title. Cases
 * that set the user store path reset it to empty at the end, so no case sees another's store. The
 * other cases cover hand-edited or unreadable stores and the fixed-width '@'-separated text that
 * encodeUserValue and decodeUserValue exchange.
 */
#include "grid/LayoutStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestGridLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void handWrittenSectionIsReadFieldByField();
    void missingOrBrokenStoreKeepsDesign();
    void userValueFormat();
};

namespace {
// The designed list every case merges against: four columns in this order, each titled with its
// upper-cased field name and 90 wide.
QList<ColumnLayout> designed()
{
    QList<ColumnLayout> d;
    for (const char* f : {"idbh", "dwmc", "dwjc", "lxr"}) {
        ColumnLayout c;
        c.field = QString::fromLatin1(f);
        c.title = c.field.toUpper();
        c.width = 90;
        d << c;
    }
    return d;
}
} // namespace

void TestGridLayout::roundTrip_data()
{
    QTest::addColumn<bool>("user");
    // false writes and reads a section of an INI file, true the per-user store under a key.
    QTest::newRow("settings file section") << false;
    QTest::newRow("per-user store") << true;
}

void TestGridLayout::roundTrip()
{
    QFETCH(bool, user);
    QTemporaryDir dir;
    // Points the user store into the temporary directory, so both rows write only there.
    LayoutStore::setUserStoreFile(dir.filePath(QStringLiteral("user.ini")));
    const QString file = dir.filePath(QStringLiteral("Grid.ini"));
    // Saved: lxr moved first and hidden, a long title, and a column "old" no longer designed.
    QList<ColumnLayout> saved = designed();
    saved.move(3, 0);
    saved[0].visible = false;
    saved[0].width = 33;
    saved[1].title = QString(95, QChar(0x5355)); // 95 characters
    ColumnLayout old;
    old.field = QStringLiteral("old");
    old.title = QStringLiteral("gone");
    // After the move and the insert the saved order is lxr, idbh, old, dwmc, dwjc.
    saved.insert(2, old);
    QVERIFY(user ? LayoutStore::writeUser(QStringLiteral("TdwFrmgrid"), saved)
                 : LayoutStore::writeSection(file, QStringLiteral("dwxx"), saved));

    // The section is written as "dwxx" and read as "DWXX", so finding it must not depend on letter
    // case.
    auto stored = user ? LayoutStore::readUser(QStringLiteral("TdwFrmgrid"))
                       : LayoutStore::readSection(file, QStringLiteral("DWXX"));
    QVERIFY(stored);
    QList<ColumnLayout> d = designed();
    ColumnLayout added;
    added.field = QStringLiteral("lxdh");
    added.title = QStringLiteral("LXDH");
    d << added;
    // merge follows the stored order of designed fields, drops "old" because nothing designed has
    // that field, and appends "lxdh", never stored, with its designed values; that gives lxr,
    // idbh, dwmc, dwjc, lxdh.
    const QList<ColumnLayout> got = LayoutStore::merge(d, *stored);
    QStringList order;
    for (const auto& c : got)
        order << c.field;
    QCOMPARE(order, (QStringList{"lxr", "idbh", "dwmc", "dwjc", "lxdh"}));
    QCOMPARE(got.at(0).visible, false);
    QCOMPARE(got.at(0).width, 33);
    QCOMPARE(got.at(1).title, QString(95, QChar(0x5355)));
    QCOMPARE(got.at(4), added);
    // Only the per-user row leaves an entry under this key, so hasUser must match the row.
    QCOMPARE(LayoutStore::hasUser(QStringLiteral("TdwFrmgrid")), user);
    LayoutStore::setUserStoreFile(QString());
}

void TestGridLayout::handWrittenSectionIsReadFieldByField()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Grid.ini"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An array as the size key counts it, from 1: entry 1 has a negative width, entry 2 a field
    // not designed, entry 3 no field, entry 4 an unparsable width and visible=F.
    f.write("[Dwxx]\ncolumns\\size=4\ncolumns\\1\\field=dwjc\ncolumns\\1\\width=-5\n"
            "columns\\2\\field=nonsense\ncolumns\\3\\width=70\ncolumns\\4\\field=idbh\n"
            "columns\\4\\width=abc\ncolumns\\4\\visible=F\n");
    f.close();
    const auto stored = LayoutStore::readSection(file, QStringLiteral("dwxx"));
    QVERIFY(stored);
    // Entries 2 and 3 drop out, so dwjc and idbh lead, and the designed fields never stored, dwmc
    // and lxr, follow in designed order.
    const auto got = LayoutStore::merge(designed(), *stored);
    QCOMPARE(got.size(), 4);
    QCOMPARE(got.at(0).field, QStringLiteral("dwjc"));
    QCOMPARE(got.at(0).width, 90); // nonsense width keeps the designed one
    QCOMPARE(got.at(1).field, QStringLiteral("idbh"));
    QCOMPARE(got.at(1).visible, false);
    QCOMPARE(got.at(2).field, QStringLiteral("dwmc"));
}

void TestGridLayout::missingOrBrokenStoreKeepsDesign()
{
    QTemporaryDir dir;
    // A file that does not exist gives no layout.
    QVERIFY(!LayoutStore::readSection(dir.filePath(QStringLiteral("none.ini")),
                                      QStringLiteral("dwxx")));
    const QString file = dir.filePath(QStringLiteral("Grid.ini"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02garbage without sections\n[other]\nx=1\n");
    f.close();
    // A file that holds no dwxx section gives no layout either, whatever else it contains.
    QVERIFY(!LayoutStore::readSection(file, QStringLiteral("dwxx")));
    // A store file in a directory that does not exist gives no layout for the key.
    LayoutStore::setUserStoreFile(dir.filePath(QStringLiteral("absent/user.ini")));
    QVERIFY(!LayoutStore::readUser(QStringLiteral("TdwFrmgrid")));
    LayoutStore::setUserStoreFile(QString());
}

void TestGridLayout::userValueFormat()
{
    ColumnLayout c;
    c.field = QStringLiteral("idbh");
    c.width = 60;
    c.title = QStringLiteral("编号");
    c.footerType = FooterType::Count;
    const QString v = LayoutStore::encodeUserValue(c);
    const QStringList f = v.split(QLatin1Char('@'));
    // Thirteen '@'-separated fields, each padded to the fixed width in the table below, whatever
    // the length of its text.
    QCOMPARE(f.size(), 13);
    const int widths[13] = {12, 4, 2, 80, 12, 20, 2, 2, 5, 12, 5, 2, 15};
    for (int i = 0; i < 13; ++i)
        QCOMPARE(f.at(i).size(), widths[i]);
    // The visible flag is one letter padded to two; the default, visible, gives "T ".
    QCOMPARE(f.at(2), QStringLiteral("T "));
    QCOMPARE(f.at(8), QStringLiteral("FALSE"));
    // Decoding strips the padding and must give back every member of the column.
    QCOMPARE(LayoutStore::decodeUserValue(v), c);
    // A width that does not parse reads as 60; an empty title as the field name.
    const ColumnLayout d = LayoutStore::decodeUserValue(QStringLiteral("lxr@x@F@@@@@@@@@@"));
    QCOMPARE(d.width, 60);
    QCOMPARE(d.title, QStringLiteral("lxr"));
    QCOMPARE(d.visible, false);
}

QTEST_GUILESS_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
