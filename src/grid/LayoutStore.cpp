/*
 * Reads and writes grid column layouts in INI files through QSettings, in two shapes. A section
 * file keeps a "columns" array of field, width, visible and title under a group matched without
 * case. The user file keeps one key per column, 0000, 0001 and so on, each holding thirteen padded
 * fields joined by '@', next to a last-updated time. merge() lays a stored layout over designed()
 * columns: stored order and settings win, and unnamed columns follow.
 */
#include "grid/LayoutStore.h"

#include "base/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

namespace {
// When empty, userStoreFile uses GridSave.ini under the application's config location;
// setUserStoreFile overrides it.
QString g_userFile;

const QString UserBase = QStringLiteral("Software/Microsoft/Velsorin/GridSave/");
const QString UpdatedName = QStringLiteral("最后更新时间");
// Padding width of each of the thirteen '@'-separated fields of a user value, in the order
// encodeUserValue writes them.
constexpr int FieldWidths[13] = {12, 4, 2, 80, 12, 20, 2, 2, 5, 12, 5, 2, 15};

// Group names are matched without case, so "Grid1" finds a stored "GRID1". The stored spelling is
// returned for beginGroup and remove, and it is empty when nothing matches.
QString groupFor(QSettings& s, const QString& section)
{
    for (const QString& g : s.childGroups())
        if (g.compare(section, Qt::CaseInsensitive) == 0)
            return g;
    return {};
}

std::optional<int> number(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
} // namespace

QList<ColumnLayout> LayoutStore::designed(const QList<GridColumn>& columns)
{
    QList<ColumnLayout> out;
    for (const GridColumn& c : columns) {
        ColumnLayout l;
        l.field = c.field;
        l.width = c.width;
        l.title = c.title;
        out << l;
    }
    return out;
}

QList<ColumnLayout> LayoutStore::merge(const QList<ColumnLayout>& designed,
                                       const QList<ColumnLayout>& stored)
{
    QHash<QString, int> at;
    for (int i = 0; i < designed.size(); ++i)
        at.insert(designed.at(i).field.toLower(), i);
    QList<ColumnLayout> out;
    QList<bool> used(designed.size(), false);
    for (const ColumnLayout& s : stored) {
        const int i = at.value(s.field.toLower(), -1);
        // Stored fields missing from the design are dropped, and a field stored twice keeps only
        // its first entry.
        if (i < 0 || used.at(i))
            continue;
        used[i] = true;
        ColumnLayout c = designed.at(i);
        // A stored width outside 1..10000 keeps the designed width. Visibility always comes from
        // the store; a blank stored title does not.
        if (s.width > 0 && s.width <= 10000)
            c.width = s.width;
        c.visible = s.visible;
        if (!s.title.trimmed().isEmpty())
            c.title = s.title;
        out << c;
    }
    // Designed columns the store did not name follow in designed order, so designed A,B,C with
    // stored C,A gives C,A,B.
    for (int i = 0; i < designed.size(); ++i)
        if (!used.at(i))
            out << designed.at(i);
    return out;
}

std::optional<QList<ColumnLayout>> LayoutStore::readSection(const QString& file,
                                                            const QString& section)
{
    if (!QFileInfo(file).isReadable())
        return std::nullopt;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    const QString group = groupFor(s, section);
    if (group.isEmpty())
        return std::nullopt;
    s.beginGroup(group);
    QList<ColumnLayout> out;
    const int n = s.beginReadArray(QStringLiteral("columns"));
    // At most 10000 entries are read. An entry with an empty field is skipped, so the result may
    // be shorter than the array.
    for (int i = 0; i < n && i < 10000; ++i) {
        s.setArrayIndex(i);
        ColumnLayout c;
        c.field = s.value(QStringLiteral("field")).toString().trimmed();
        if (c.field.isEmpty())
            continue;
        c.width = number(s.value(QStringLiteral("width")).toString()).value_or(0);
        // Only an explicit F, in any case, hides a column; a missing value reads as T.
        c.visible = s.value(QStringLiteral("visible"), QStringLiteral("T"))
                        .toString()
                        .trimmed()
                        .toUpper() != QLatin1String("F");
        c.title = s.value(QStringLiteral("title")).toString();
        out << c;
    }
    s.endArray();
    return out;
}

bool LayoutStore::writeSection(const QString& file, const QString& section,
                               const QList<ColumnLayout>& columns)
{
    QSettings s(file, QSettings::IniFormat);
    // Any existing spelling of the group is removed first, then the group is written under the
    // given spelling, so case variants never pile up.
    const QString existing = groupFor(s, section);
    if (!existing.isEmpty())
        s.remove(existing);
    s.beginGroup(section);
    s.beginWriteArray(QStringLiteral("columns"), int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnLayout& c = columns.at(i);
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("field"), c.field);
        s.setValue(QStringLiteral("width"), c.width);
        s.setValue(QStringLiteral("visible"),
                   c.visible ? QStringLiteral("T") : QStringLiteral("F"));
        s.setValue(QStringLiteral("title"), c.title);
    }
    s.endArray();
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

QString LayoutStore::userStoreFile()
{
    if (!g_userFile.isEmpty())
        return g_userFile;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("GridSave.ini"));
}

void LayoutStore::setUserStoreFile(const QString& file)
{
    g_userFile = file;
}

QString LayoutStore::encodeUserValue(const ColumnLayout& c)
{
    // Fields 10 and 11 are always written as False and 0, and decodeUserValue reads neither.
    const QString fields[13] = {c.field,
                                QString::number(c.width),
                                c.visible ? QStringLiteral("T") : QStringLiteral("F"),
                                c.title,
                                c.footerField,
                                c.footerValue,
                                QString::number(int(c.footerType)),
                                QString::number(c.footerAlign),
                                c.readOnly ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                                c.colour,
                                QStringLiteral("False"),
                                QStringLiteral("0"),
                                c.displayFormat};
    QStringList parts;
    for (int i = 0; i < 13; ++i) {
        // Padded to the field's width; a longer text is kept whole.
        parts << fields[i].trimmed().leftJustified(FieldWidths[i], QLatin1Char(' '), false);
    }
    return parts.join(QLatin1Char('@'));
}

ColumnLayout LayoutStore::decodeUserValue(const QString& value)
{
    const QStringList f = value.split(QLatin1Char('@'));
    auto at = [&f](int k) { return f.value(k).trimmed(); };
    ColumnLayout c;
    c.field = at(0);
    // A missing or non-numeric width decodes as 60. A missing visibility decodes as hidden, since
    // only T shows a column.
    c.width = number(at(1)).value_or(60);
    c.visible = at(2).toUpper() == QLatin1String("T");
    c.title = at(3).isEmpty() ? c.field : at(3);
    c.footerField = at(4);
    c.footerValue = at(5);
    const int footer = number(at(6)).value_or(0);
    c.footerType = footer >= 0 && footer <= int(FooterType::StaticText) ? FooterType(footer)
                                                                        : FooterType::None;
    c.footerAlign = number(at(7)).value_or(0);
    c.readOnly = at(8).toUpper().contains(QLatin1String("TRUE"));
    // The colour is kept only when it is a nonzero number; 0 or non-numeric text clears it.
    c.colour = number(at(9)).value_or(0) != 0 ? at(9) : QString();
    c.displayFormat = at(12);
    return c;
}

std::optional<QList<ColumnLayout>> LayoutStore::readUser(const QString& gridKey)
{
    const QString file = userStoreFile();
    if (!QFileInfo(file).isReadable())
        return std::nullopt;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    s.beginGroup(UserBase + gridKey);
    QList<ColumnLayout> out;
    // Keys are read in sequence from 0000, and the first missing number ends the list, so a gap
    // hides every column after it.
    for (int i = 0; i < 10000; ++i) {
        const QString name = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        if (!s.contains(name))
            break;
        ColumnLayout c = decodeUserValue(s.value(name).toString());
        if (!c.field.isEmpty())
            out << c;
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

bool LayoutStore::hasUser(const QString& gridKey)
{
    QSettings s(userStoreFile(), QSettings::IniFormat);
    // The last-updated key that writeUser always writes marks a stored layout, whether or not any
    // column keys exist.
    return s.childGroups().size() > 0 &&
           s.contains(UserBase + gridKey + QLatin1Char('/') + UpdatedName);
}

bool LayoutStore::writeUser(const QString& gridKey, const QList<ColumnLayout>& columns)
{
    const QString file = userStoreFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings s(file, QSettings::IniFormat);
    // The grid's old keys are removed first, so a layout with fewer columns leaves no stale
    // higher-numbered keys behind.
    s.remove(UserBase + gridKey);
    s.beginGroup(UserBase + gridKey);
    s.setValue(UpdatedName, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (int i = 0; i < columns.size(); ++i)
        s.setValue(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                   encodeUserValue(columns.at(i)));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}
