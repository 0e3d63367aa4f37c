/*
 * Edits one medical item through an EditRecord on table ylxm, whose fields are bound to line edits
 * and combo boxes; ItemService does the writing through a poster. The constructor builds the form,
 * then either loads the item with the given number and puts the record in edit, or appends an
 * empty new row. BtnPostClick checks the item with ItemService, posts the record, counts the save
 * and emits itemSaved. After an edited item the dialog closes; after a new one the record is
 * appended again with presets. item() reads every field back from the record.
 */
#include "refdata/ui/TFrmSjlrYlxmXx.h"

#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "edit/EditRecord.h"
#include "edit/ui/RecordBinder.h"
#include "refdata/ItemService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmSjlrYlxmXx::TFrmSjlrYlxmXx(qint64 bh, QWidget* parent) : TFrmTemplateEditDialog(parent)
{
    setObjectName(QStringLiteral("TFrmSjlrYlxmXx"));
    setWindowTitle(QStringLiteral("医疗项目信息"));
    cancelButton()->hide();

    auto* record = new EditRecord(QStringLiteral("ylxm"), this);
    // The poster chooses by the record's state. A new row gets the number ItemService::add returns
    // written into bh, so itemSaved can report it; an existing row is modified.
    record->setPoster([this](EditRecord& r) {
        const Item i = item();
        if (r.state() == EditRecord::State::Insert)
            r.setValue(QStringLiteral("bh"), ItemService::add(i));
        else
            ItemService::modify(i);
    });
    auto* binder = new RecordBinder(record, this);
    auto* grid = new QGridLayout(clientArea());
    int row = 0;
    auto place = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), clientArea()), row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    // Each edit is registered under its field name for edit() and bound to that field. Without a
    // label it is bound but not placed, which keeps pybh in the record while hidden.
    auto line = [&](const char* field, const char* label) {
        auto* e = new QLineEdit(clientArea());
        e->setObjectName(QString::fromLatin1(field));
        m_edits.insert(e->objectName(), e);
        binder->bind(e, e->objectName());
        if (label)
            place(label, e);
        return e;
    };
    auto list = [&](const char* field, const char* label, const QStringList& items) {
        auto* b = new QComboBox(clientArea());
        b->setObjectName(QString::fromLatin1(field));
        b->addItems(items);
        m_boxes.insert(b->objectName(), b);
        binder->bind(b, b->objectName());
        place(label, b);
        return b;
    };
    // The number is shown but cannot be typed into or focused; for a new item the poster fills it
    // in.
    QLineEdit* number = line("bh", "编号");
    number->setEnabled(false);
    number->setFocusPolicy(Qt::NoFocus);
    QComboBox* inUse = list("sfsy", "是否使用", {QStringLiteral("是"), QStringLiteral("否")});
    line("mc", "名称");
    list("xmlb", "项目类别", ItemService::classes());
    // 0 to 1 with up to four decimals
    LimitInput(line("zfbl", "自负比例"), 6);
    line("jx", "剂型");
    line("gg", "规格");
    LimitInput(line("dj", "单价"), 8);
    QLineEdit* pinyin = line("pybh", nullptr);
    pinyin->hide();
    // The stretch row after the last field keeps the fields at the top of the client area.
    grid->setRowStretch(row, 1);
    setFirstControl(inUse);

    std::optional<Item> loaded;
    if (bh > 0) {
        try {
            // A failed load is reported, and the dialog then goes on as an editor for new items.
            loaded = ItemService::load(bh);
        } catch (const DatabaseError& e) {
            ShowErrorBox(e.text(), QStringLiteral("错误信息"));
        }
    }
    if (loaded) {
        // A stored class missing from ItemService::classes() is added to the list, so the box can
        // show it and posting keeps it.
        if (!loaded->xmlb.isEmpty() && box(QStringLiteral("xmlb"))->findText(loaded->xmlb) < 0)
            box(QStringLiteral("xmlb"))->addItem(loaded->xmlb); // kept as it was
        record->load({{QStringLiteral("bh"), loaded->bh},
                      {QStringLiteral("mc"), loaded->mc},
                      {QStringLiteral("xmlb"), loaded->xmlb},
                      {QStringLiteral("zfbl"), loaded->zfbl},
                      {QStringLiteral("dj"), loaded->dj},
                      {QStringLiteral("jx"), loaded->jx},
                      {QStringLiteral("pybh"), loaded->pybh},
                      {QStringLiteral("sfsy"), loaded->sfsy},
                      {QStringLiteral("gg"), loaded->gg}});
        record->edit();
    } else {
        record->append(); // the first new row starts empty
    }
}

Item TFrmSjlrYlxmXx::item() const
{
    // The record is reached through one of its bound widgets; the 是否使用 box serves because it
    // always exists.
    const EditRecord* r = RecordBinder::recordOf(box(QStringLiteral("sfsy")));
    Item i;
    // A row not yet posted has no bh, and an empty value converts to 0.
    i.bh = r->value(QStringLiteral("bh")).toLongLong();
    i.mc = r->text(QStringLiteral("mc"));
    i.xmlb = r->text(QStringLiteral("xmlb"));
    i.zfbl = r->text(QStringLiteral("zfbl"));
    i.dj = r->text(QStringLiteral("dj"));
    i.jx = r->text(QStringLiteral("jx"));
    i.pybh = r->text(QStringLiteral("pybh"));
    i.sfsy = r->text(QStringLiteral("sfsy"));
    i.gg = r->text(QStringLiteral("gg"));
    return i;
}

void TFrmSjlrYlxmXx::BtnPostClick()
{
    EditRecord* record = editRecord();
    if (!record)
        return;
    // Focus leaves the field being typed in before item() reads the record.
    firstControl()->setFocus();
    const ServiceOutcome checked = ItemService::check(item());
    if (!checked.ok) {
        ShowOutcome(checked);
        focusField(checked.focus);
        return;
    }
    try {
        // A record in browse state is put into edit first, so post() has an open row to write.
        if (record->state() == EditRecord::State::Browse)
            record->edit();
        // The state is read before post(), so the choice between closing and staying follows the
        // state the save started in.
        const bool adding = record->state() == EditRecord::State::Insert;
        record->post();
        ++m_saved;
        // bh is read after post(), so a new item reports the number the poster set.
        Q_EMIT itemSaved(record->value(QStringLiteral("bh")).toLongLong());
        if (!adding) {
            accept();
            return;
        }
    } catch (const DatabaseError& e) {
        // On failure the dialog stays open with the entered values, and nothing is counted or
        // signalled.
        ShowErrorBox(PostFailedText + e.text(), QStringLiteral("错误信息"));
        return;
    }
    // the next item: in use, category A
    record->append();
    record->setValue(QStringLiteral("sfsy"), QStringLiteral("是"));
    record->setValue(QStringLiteral("xmlb"), QStringLiteral("甲类药品"));
    // Focus goes to the name, ready for the next item.
    edit(QStringLiteral("mc"))->setFocus();
}
