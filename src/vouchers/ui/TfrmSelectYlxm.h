#pragma once

#include "vouchers/ui/SearchPicker.h"

// The item picker: the whole catalogue, which the pinyin box or the name box (both contains
// matches) replaces on every keystroke. The pinyin box has the focus; "确定" chooses.
class TfrmSelectYlxm : public SearchPicker
{
    Q_OBJECT
public:
    explicit TfrmSelectYlxm(QWidget* parent = nullptr);
    // The chosen item's number, 0 before a choice.
    qint64 chosenItem() const { return chosen(); }
};
