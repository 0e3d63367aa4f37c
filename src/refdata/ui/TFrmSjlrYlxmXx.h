#pragma once

#include "edit/ui/TFrmTemplateEditDialog.h"

#include <QHash>

class QComboBox;
class QLineEdit;
struct Item;

// The item editor: a new item is saved and the editor stays open for the next one (in use,
// 甲类药品 preset); an edited item is saved and the editor closes. The pinyin code is made from
// the name on every save.
class TFrmSjlrYlxmXx : public TFrmTemplateEditDialog
{
    Q_OBJECT
public:
    // bh 0: new items; else the item with that number.
    explicit TFrmSjlrYlxmXx(qint64 bh, QWidget* parent = nullptr);

    QLineEdit* edit(const QString& field) const { return m_edits.value(field); }
    QComboBox* box(const QString& field) const { return m_boxes.value(field); }
    int saved() const { return m_saved; }

Q_SIGNALS:
    void itemSaved(qint64 bh);

protected:
    void BtnPostClick() override;

private:
    Item item() const;

    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QComboBox*> m_boxes;
    int m_saved = 0;
};
