/*
 * Checks how DataFolder::resolve picks the data folder, in this order of precedence: a
 * command-line folder, then QUENLO_DATA_DIR, then a folder under XDG_DATA_HOME when the program
 * folder sits in an installed prefix/bin layout, and otherwise the program folder itself. init
 * gives every row a fresh temporary root and points XDG_DATA_HOME inside it, so no case touches
 * the real user folder; cleanup clears both variables.
 */
#include "base/DataFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Which folder the programs keep their data in when no --data-dir is given.
class TestDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void resolve_data();
    void resolve();

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestDataFolder::init()
{
    // Assigning a new directory removes the previous one, so no row sees folders left by an
    // earlier row.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath(QStringLiteral("xdg"))));
    // An inherited QUENLO_DATA_DIR would otherwise win over every case but the command line.
    qunsetenv("QUENLO_DATA_DIR");
}

void TestDataFolder::cleanup()
{
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("QUENLO_DATA_DIR");
}

void TestDataFolder::resolve_data()
{
    // folders relative to the temporary root; "" for none
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("installedLayout"); // the program sits in <prefix>/bin
    QTest::addColumn<QString>("expected");
    QTest::newRow("unpacked program keeps its data beside itself") << ""
                                                                   << "" << false << "prefix/bin";
    QTest::newRow("installed program uses the user's data folder") << ""
                                                                   << "" << true << "xdg/quenlo";
    QTest::newRow("the environment wins over the program's folder") << ""
                                                                    << "env" << false << "env";
    QTest::newRow("the command line wins over everything") << "cli"
                                                           << "env" << true << "cli";
}

void TestDataFolder::resolve()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, environment);
    QFETCH(bool, installedLayout);
    QFETCH(QString, expected);
    const QDir root(m_root->path());
    QVERIFY(root.mkpath(QStringLiteral("prefix/bin")));
    // The installed layout is told apart only by the share reports folder beside bin: without it,
    // the program folder is used.
    if (installedLayout)
        QVERIFY(root.mkpath(QStringLiteral("prefix/share/quenlo/reports")));
    if (!environment.isEmpty())
        qputenv("QUENLO_DATA_DIR", QFile::encodeName(root.filePath(environment)));
    const QString folder =
        DataFolder::resolve(commandLine.isEmpty() ? QString() : root.filePath(commandLine),
                            root.filePath(QStringLiteral("prefix/bin")));
    // The expected path is cleaned so that it compares equal to the folder resolve returns.
    QCOMPARE(folder, QDir::cleanPath(root.filePath(expected)));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
