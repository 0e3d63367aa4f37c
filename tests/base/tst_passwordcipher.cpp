/*
 * Checks two kinds of routine. The first is a salted one-way password hash with PasswordMatches.
 * The second is a keyed reversible cipher with EncryptWithKey and DecryptWithKey. The hash rows
 * compare a stored hash with typed text, while the keyed rows check round trips, the output
 * alphabet, and that DecryptWithKey returns an empty optional for anything it cannot open.
 */
#include "base/PasswordCipher.h"

#include <QTest>

class TestPasswordCipher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passwordHash_data();
    void passwordHash();
    void hashesAreSalted();
    void keyedRoundTrip_data();
    void keyedRoundTrip();
    void keyedRefusals_data();
    void keyedRefusals();
};

void TestPasswordCipher::passwordHash_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("matches");
    // Matching is exact: a change of case, one extra character or an empty entry all fail.
    QTest::newRow("same text") << "demo"
                               << "demo" << true;
    QTest::newRow("other case") << "Demo"
                                << "demo" << false;
    QTest::newRow("chinese") << "密码123"
                             << "密码123" << true;
    QTest::newRow("one character more") << "demo"
                                        << "demo1" << false;
    QTest::newRow("empty entered") << "demo"
                                   << "" << false;
}

void TestPasswordCipher::passwordHash()
{
    QFETCH(QString, password);
    QFETCH(QString, entered);
    QFETCH(bool, matches);
    const QString stored = EncryptPassword(password);
    // The stored form must not contain the password itself and must stay under 255 characters.
    QVERIFY(!stored.contains(password));
    QVERIFY(stored.size() < 255);
    QCOMPARE(PasswordMatches(stored, entered), matches);
}

void TestPasswordCipher::hashesAreSalted()
{
    const QString a = EncryptPassword(QStringLiteral("demo"));
    const QString b = EncryptPassword(QStringLiteral("demo"));
    // Two hashes of the same password differ because each gets its own salt, yet both still match
    // it.
    QVERIFY(a != b);
    // the stored form may come back with blanks from a fixed-width column
    QVERIFY(PasswordMatches(a + QStringLiteral("  "), QStringLiteral("demo")));
    // Text that is not a stored hash never matches, and neither does an empty hash with an empty
    // entry.
    QVERIFY(!PasswordMatches(QStringLiteral("not a hash"), QStringLiteral("demo")));
    QVERIFY(!PasswordMatches(QString(), QString()));
}

void TestPasswordCipher::keyedRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("user name") << "sa";
    QTest::newRow("password with quotes") << "p'a\"ss\nword";
    QTest::newRow("chinese") << "数据库管理员";
    QTest::newRow("empty") << "";
}

void TestPasswordCipher::keyedRoundTrip()
{
    QFETCH(QString, plain);
    const QString key = QStringLiteral("kol_5863");
    const QString cipher = EncryptWithKey(plain, key);
    // Every cipher character must be printable ASCII above the space and be neither quote; the
    // cipher itself is printed when a character fails.
    for (QChar c : cipher)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F && c != QLatin1Char('\'') &&
                     c != QLatin1Char('"'),
                 qPrintable(cipher));
    QCOMPARE(DecryptWithKey(cipher, key), std::optional<QString>(plain));
    // Blanks around the key are ignored on decryption.
    QCOMPARE(DecryptWithKey(cipher, QStringLiteral("  kol_5863 ")), std::optional<QString>(plain));
    QVERIFY(EncryptWithKey(plain, key) != cipher); // fresh nonce each time
}

void TestPasswordCipher::keyedRefusals_data()
{
    const QString key = QStringLiteral("kol_5863");
    const QString good = EncryptWithKey(QStringLiteral("secret"), key);
    QString tampered = good;
    // Sets the third character from the end to A, or to B if it already was A, so the character
    // always differs from the original.
    tampered[tampered.size() - 3] =
        tampered.at(tampered.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QString>("key");
    QTest::newRow("wrong key") << good << "other";
    QTest::newRow("altered") << tampered << key;
    // A truncated cipher is refused.
    QTest::newRow("cut short") << good.left(10) << key;
    QTest::newRow("plain text") << "secret" << key;
    QTest::newRow("not base64") << "@@@@!!!!" << key;
    QTest::newRow("empty") << "" << key;
}

void TestPasswordCipher::keyedRefusals()
{
    QFETCH(QString, cipher);
    QFETCH(QString, key);
    // Each refusal is an empty optional, not an empty or garbled string.
    QCOMPARE(DecryptWithKey(cipher, key), std::nullopt);
}

QTEST_GUILESS_MAIN(TestPasswordCipher)
#include "tst_passwordcipher.moc"
